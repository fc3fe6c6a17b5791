// Installing a downloaded release: what is refused, what a failed or killed
// install leaves behind, and the main program's guard.

#include "data/db/set_ini.h"
#include "data/text/clock.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"
#include "tests/updater/update_testkit.h"
#include "updater/archive_stager.h"
#include "updater/durable_file.h"
#include "updater/installer.h"
#include "updater/update_messages.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace hs {
namespace {

using test::ZipEntry;

class StagedInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ensureCoreApplication();
        ASSERT_TRUE(root.isValid());
        folder = std::make_unique<test::ProgramFolder>(root.path());
        updater = std::make_unique<Updater>(
            UpdaterConfig {
                folder->dir, QStringLiteral("http://127.0.0.1:9/"), test::trustedPublicKey() },
            Updater::Services { sink, finder, launcher, clock });
    }

    QMap<QString, QString> everything() const { return test::treeDigest(root.path()); }

    QTemporaryDir root;
    std::unique_ptr<test::ProgramFolder> folder;
    test::RecordingSink sink;
    test::FakeFinder finder;
    test::RecordingLauncher launcher;
    FixedClock clock { QDateTime(QDate(2025, 3, 14), QTime(9, 30)) };
    std::unique_ptr<Updater> updater;
};

TEST_F(StagedInstall, GoodReleaseReplacesStampsAndRestarts)
{
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));

    updater->installStep();

    EXPECT_EQ(sink.texts(), QStringList { renova::updateDone() });
    EXPECT_EQ(folder->run(), QStringLiteral("new"));
    QFile db(folder->layout().database());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), release.database);
    EXPECT_EQ(folder->setIni(QStringLiteral("upted")), QStringLiteral("1"));
    EXPECT_EQ(folder->setIni(QStringLiteral("date")), QStringLiteral("20250314"));
    EXPECT_EQ(folder->setIni(QStringLiteral("installed")), QStringLiteral("2.1"));
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].program, folder->layout().program());
    EXPECT_TRUE(launcher.starts[0].args.isEmpty());
    EXPECT_EQ(launcher.starts[0].workingDir, folder->dir);
    // Nothing of the install is left: no staging, no kept files.
    EXPECT_FALSE(durable::exists(folder->layout().staging()));
    EXPECT_FALSE(durable::exists(folder->layout().programKept()));
    EXPECT_FALSE(durable::exists(folder->layout().databaseKept()));
}

TEST_F(StagedInstall, RunningMainProgramDefersTheInstallUntilItEnds)
{
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));
    const auto before = everything();
    bool offered = false;
    QObject::connect(updater.get(), &Updater::retryOffered, updater.get(), [&] { offered = true; });

    finder.running = true;
    updater->installStep();
    EXPECT_TRUE(offered);
    EXPECT_EQ(sink.texts(), QStringList { renova::closeMainProgram() });
    EXPECT_EQ(everything(), before); // archive kept for the retry, nothing installed
    EXPECT_EQ(finder.asked.value(0), QStringLiteral("hengsu"));

    finder.running = false;
    updater->installStep(); // "更新"
    EXPECT_EQ(sink.texts().last(), renova::updateDone());
    EXPECT_EQ(folder->run(), QStringLiteral("new"));
    EXPECT_EQ(launcher.starts.size(), 1);
}

TEST_F(StagedInstall, RecordedVersionsAreCheckedAgainAtInstall)
{
    // The main program accepted another version after this one was downloaded.
    SetIni(folder->layout().dbDir())
        .write(QStringLiteral("Version"), QStringLiteral("version"), QStringLiteral("2.2"));
    const auto before = everything();
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));

    updater->installStep();

    EXPECT_EQ(sink.texts(), QStringList { renova::otherVersion() });
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(launcher.starts.isEmpty());
}

// ---- archives that must be refused ---------------------------------------

struct BadArchive
{
    const char *name;
    const char *why; // part of the updater's reason
    std::function<QList<ZipEntry>(const QByteArray &outside)> entries;
    bool understate = false; // db/loc.db claims fewer bytes than it unpacks to
};

class RefusedArchive : public StagedInstall, public ::testing::WithParamInterface<BadArchive>
{
};

QList<ZipEntry> goodEntries()
{
    const test::Release r;
    return { { "hengsu", r.program, false, 0100755 }, { "db/", {}, true, 040755 },
        { "db/loc.db", r.database, false, 0100644 } };
}

QList<ZipEntry> plus(ZipEntry extra)
{
    auto e = goodEntries();
    e.append(extra);
    return e;
}

QList<ZipEntry> replaced(const QByteArray &name, ZipEntry with)
{
    auto e = goodEntries();
    for (auto &entry : e) {
        if (entry.name == name)
            entry = with;
    }
    return e;
}

TEST_P(RefusedArchive, LeavesEverythingAsItWas)
{
    const auto &c = GetParam();
    const QByteArray outside = QFile::encodeName(QDir::tempPath()
        + QStringLiteral("/renova-outside-") + QUuid::createUuid().toString(QUuid::Id128));
    QByteArray zip = test::makeZip(c.entries(outside));
    ASSERT_FALSE(zip.isEmpty());
    if (c.understate)
        zip = test::understateSize(zip, "db/loc.db", 100);
    const auto before = everything();
    folder->stage(test::signRelease(zip, QStringLiteral("2.1")));

    updater->installStep();

    EXPECT_EQ(sink.texts(), QStringList { renova::verifyFailed() });
    EXPECT_TRUE(updater->lastDetail().contains(QString::fromUtf8(c.why)))
        << updater->lastDetail().toStdString();
    EXPECT_EQ(everything(), before); // staging cleared, archive deleted, nothing installed
    EXPECT_FALSE(QFile::exists(QFile::decodeName(outside)));
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/x")));
    EXPECT_TRUE(launcher.starts.isEmpty());
    EXPECT_EQ(folder->setIni(QStringLiteral("upted")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedArchive,
    ::testing::Values(BadArchive { "parent_path", "parent folder",
                          [](auto) {
                              return plus({ "../x", "evil" });
                          } },
        BadArchive { "parent_inside", "parent folder",
            [](auto) {
                return plus({ "db/../../x", "evil" });
            } },
        BadArchive { "absolute_path", "absolute path",
            [](const QByteArray &out) {
                return plus({ out, "evil" });
            } },
        BadArchive { "backslash_parent", "backslash",
            [](auto) {
                return plus({ "..\\x", "evil" });
            } },
        BadArchive { "symlink_program", "symbolic link",
            [](auto) {
                return replaced("hengsu", { "hengsu", "/bin/sh", false, 0120777 });
            } },
        BadArchive { "symlink_database", "symbolic link",
            [](auto) {
                return replaced("db/loc.db", { "db/loc.db", "../../x", false, 0120777 });
            } },
        BadArchive { "unexpected_entry", "unexpected entry",
            [](auto) {
                return plus({ "readme.txt", "hello" });
            } },
        BadArchive { "unexpected_folder", "unexpected entry",
            [](auto) {
                return plus({ "db/img/", {}, true, 040755 });
            } },
        BadArchive { "device_file", "special file",
            [](auto) {
                return replaced("hengsu", { "hengsu", "x", false, 0020644 });
            } },
        BadArchive { "database_missing", "lacks 'db/loc.db'",
            [](auto) { return QList<ZipEntry> { goodEntries().first() }; } },
        BadArchive {
            "program_missing", "lacks 'hengsu'", [](auto) { return goodEntries().mid(1); } },
        BadArchive { "program_empty", "new program",
            [](auto) {
                return replaced("hengsu", { "hengsu", "", false, 0100755 });
            } },
        BadArchive { "database_not_sqlite", "not an SQLite file",
            [](auto) {
                return replaced("db/loc.db", { "db/loc.db", "just text", false, 0100644 });
            } },
        BadArchive { "database_damaged", "loc.db",
            [](auto) {
                QByteArray db = test::Release().database;
                // Keep the header, wreck the pages behind it.
                for (qsizetype i = 100; i < db.size(); ++i)
                    db[i] = char(0xA5);
                return replaced("db/loc.db", { "db/loc.db", db, false, 0100644 });
            } },
        BadArchive { "larger_than_declared", "larger than declared",
            [](auto) { return goodEntries(); }, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ArchiveInspection, AcceptsTheReleaseLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("renova.zip"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test::Release().zip());
    f.close();
    QString error;
    EXPECT_TRUE(ArchiveStager::inspect(path, &error)) << error.toStdString();
}

// ---- a step of the swap fails ---------------------------------------------

class FailingStep : public StagedInstall, public ::testing::WithParamInterface<InstallPoint>
{
};

TEST_P(FailingStep, PutsTheOldFilesBack)
{
    const test::Release release;
    const auto before = everything();
    folder->stage(test::signRelease(release.zip(), release.version));
    const InstallPoint failAt = GetParam();
    updater->installer().setCheckpoint([failAt](InstallPoint p) { return p != failAt; });

    updater->installStep();

    EXPECT_EQ(sink.texts(), QStringList { renova::installFailed() });
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(folder->run(), QStringLiteral("old"));
    EXPECT_TRUE(launcher.starts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EachPoint, FailingStep,
    ::testing::Values(InstallPoint::ArchiveChecked, InstallPoint::Unpacked, InstallPoint::Staged,
        InstallPoint::SwapBegun, InstallPoint::ProgramKept, InstallPoint::DatabaseKept,
        InstallPoint::ProgramPlaced, InstallPoint::DatabasePlaced));

// ---- the install is killed ---------------------------------------------------

class KilledInstall : public ::testing::TestWithParam<int>
{
};

TEST_P(KilledInstall, NextStartLeavesOneWholeVersion)
{
    test::ensureCoreApplication();
    const int killAt = GetParam();
    QTemporaryDir root;
    const test::ProgramFolder folder(root.path());
    const UpdateLayout layout = folder.layout();
    QFile oldDb(layout.database());
    ASSERT_TRUE(oldDb.open(QIODevice::ReadOnly));
    const QByteArray oldDatabase = oldDb.readAll();
    oldDb.close();
    const test::Release release;
    folder.stage(test::signRelease(release.zip(), release.version));

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RENOVA_KILL_AT"), QString::number(killAt));
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(HS_INSTALL_HELPER), { folder.dir });
    ASSERT_TRUE(helper.waitForFinished(30000));
    const bool killed = killAt < kInstallPointCount;
    EXPECT_EQ(helper.exitStatus() == QProcess::CrashExit, killed);

    // The next start of the updater.
    SystemClock clock;
    Installer(layout, clock).recover();

    const QString runs = folder.run();
    const bool isNew = killAt >= int(InstallPoint::Committed);
    EXPECT_EQ(runs, isNew ? QStringLiteral("new") : QStringLiteral("old"));
    QFile db(layout.database());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), isNew ? release.database : oldDatabase); // the same version
    EXPECT_EQ(
        folder.setIni(QStringLiteral("upted")), isNew ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_FALSE(durable::exists(layout.journal()));
    EXPECT_FALSE(durable::exists(layout.unpacked()));
    EXPECT_FALSE(durable::exists(layout.programKept()));
    EXPECT_FALSE(durable::exists(layout.databaseKept()));
}

INSTANTIATE_TEST_SUITE_P(EachPoint, KilledInstall, ::testing::Range(0, kInstallPointCount + 1));

// ---- finding the main program ---------------------------------------------

TEST(FindProcess, SeesARunningProgramByFileNameOrWholeNameIgnoringCase)
{
    test::ensureCoreApplication();
    QTemporaryDir dir;
    // A copy of sleep under the main program's name, and one under a name no
    // other test uses, so that its end can be observed too.
    const QString unique
        = QStringLiteral("hsprobe") + QUuid::createUuid().toString(QUuid::Id128).left(6);
    for (const QString &name : { QStringLiteral("hengsu"), unique })
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), dir.filePath(name)));
    QProcess main;
    QProcess probe;
    main.start(dir.filePath(QStringLiteral("hengsu")), { QStringLiteral("30") });
    probe.start(dir.filePath(unique), { QStringLiteral("30") });
    ASSERT_TRUE(main.waitForStarted());
    ASSERT_TRUE(probe.waitForStarted());

    const ProcProcessFinder finder;
    EXPECT_TRUE(finder.FindProcess(QStringLiteral("hengsu")));
    EXPECT_TRUE(finder.FindProcess(QStringLiteral("HengSu")));
    EXPECT_TRUE(finder.FindProcess(dir.filePath(QStringLiteral("hengsu"))));
    EXPECT_TRUE(finder.FindProcess(unique.toUpper()));
    EXPECT_FALSE(finder.FindProcess(unique + QStringLiteral("x")));

    probe.kill();
    probe.waitForFinished();
    main.kill();
    main.waitForFinished();
    EXPECT_FALSE(finder.FindProcess(unique));
}

} // namespace
} // namespace hs
