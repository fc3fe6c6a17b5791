// Installing a downloaded release: what is refused, what a failed or killed
// install leaves behind, and the main program's guard.

#include "data/db/set_ini.h"
#include "data/text/clock.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"
#include "tests/updater/update_testkit.h"
#include "updater/archive_stager.h"
#include "updater/durable_file.h"
#include "updater/install_lock.h"
#include "updater/installer.h"
#include "updater/startup_recovery.h"
#include "updater/update_manifest.h"
#include "updater/update_messages.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <limits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace hs {
namespace {

using test::ZipEntry;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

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
    const QByteArray zip = release.zip();
    folder->stage(test::signRelease(zip, release.version));

    updater->installStep();

    EXPECT_EQ(sink.texts(), QStringList { renova::updateDone() });
    EXPECT_EQ(folder->run(), QStringLiteral("new"));
    QFile db(folder->layout().database());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), release.database);
    EXPECT_EQ(folder->setIni(QStringLiteral("upted")), QStringLiteral("1"));
    EXPECT_EQ(folder->setIni(QStringLiteral("date")), QStringLiteral("20250314"));
    EXPECT_EQ(folder->setIni(QStringLiteral("installed")), QStringLiteral("2.1"));
    EXPECT_EQ(folder->setIni(QStringLiteral("build")).toLatin1(),
        QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex());
    // db/ and everything in it stay the owner's alone, the new database too.
    EXPECT_EQ(modeOf(folder->layout().dbDir()), 0700u);
    EXPECT_EQ(modeOf(folder->layout().database()), 0600u);
    EXPECT_EQ(modeOf(folder->setIniPath()), 0600u);
    EXPECT_EQ(modeOf(folder->layout().program()), 0755u);
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].program, folder->layout().program());
    EXPECT_TRUE(launcher.starts[0].args.isEmpty());
    EXPECT_EQ(launcher.starts[0].workingDir, folder->dir);
    // Nothing of the install is left: no staging, no kept files.
    EXPECT_FALSE(durable::exists(folder->layout().staging()));
    EXPECT_FALSE(durable::exists(folder->layout().programKept()));
    EXPECT_FALSE(durable::exists(folder->layout().databaseKept()));
}

TEST_F(StagedInstall, OldDatabasesJournalIsNotLeftBesideTheNewOne)
{
    // A crash of the main program in a write left a hot journal.
    const QString journal = folder->layout().database() + QStringLiteral("-journal");
    ASSERT_TRUE(writeAll(journal, QByteArray(512, 'j')));
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));

    updater->installStep();

    EXPECT_EQ(sink.texts(), QStringList { renova::updateDone() });
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(readAll(folder->layout().database()), release.database);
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
    EXPECT_EQ(finder.asked.value(0), folder->layout().program());

    finder.running = false;
    updater->installStep(); // "更新"
    EXPECT_EQ(sink.texts().last(), renova::updateDone());
    EXPECT_EQ(folder->run(), QStringLiteral("new"));
    EXPECT_EQ(launcher.starts.size(), 1);
}

TEST_F(StagedInstall, RecordedVersionsAreCheckedAgainAtInstall)
{
    // The main program accepted another version after this one was downloaded.
    ASSERT_TRUE(
        SetIni(folder->layout().dbDir())
            .write(QStringLiteral("Version"), QStringLiteral("version"), QStringLiteral("2.2")));
    const auto before = everything();
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));

    updater->installStep();

    EXPECT_EQ(sink.texts(), QStringList { renova::otherVersion() });
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(launcher.starts.isEmpty());
}

TEST_F(StagedInstall, TooLittleFreeSpaceRefusesBeforeAnythingIsUnpacked)
{
    const auto before = everything();
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));
    updater->installer().setFreeSpaceReserve(std::numeric_limits<qint64>::max() / 4);

    updater->installStep();

    ASSERT_EQ(sink.texts().size(), 1);
    EXPECT_TRUE(sink.texts()[0].startsWith(QStringLiteral("磁盘空间不足")))
        << sink.texts()[0].toStdString();
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(launcher.starts.isEmpty());
}

TEST_F(StagedInstall, FailedStampIsReportedAndDoneByTheNextStart)
{
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));
    const QString ini = folder->setIniPath();
    const QByteArray iniBefore = readAll(ini);
    // set.ini cannot be written (here: a folder took its place) once the files are in.
    updater->installer().setCheckpoint([&](InstallPoint p) {
        if (p == InstallPoint::Committed) {
            EXPECT_TRUE(QFile::remove(ini) && QDir().mkdir(ini));
        }
        return true;
    });

    updater->installStep();

    EXPECT_EQ(sink.texts(), QStringList { renova::stampFailed() });
    EXPECT_EQ(folder->run(), QStringLiteral("new"));
    EXPECT_EQ(launcher.starts.size(), 1); // the new program is whole and starts
    EXPECT_TRUE(durable::exists(folder->layout().journal())); // the stamp is still owed
    const StartupRecovery stillFailing = recoverInterruptedUpdate(folder->dir, clock, 1000);
    EXPECT_TRUE(stillFailing.canStart);
    EXPECT_EQ(stillFailing.message, renova::stampFailed());

    ASSERT_TRUE(QDir().rmdir(ini) && writeAll(ini, iniBefore));
    EXPECT_EQ(folder->setIni(QStringLiteral("installed")), QStringLiteral("2.0")); // old floor
    const StartupRecovery next = recoverInterruptedUpdate(folder->dir, clock, 1000);
    EXPECT_TRUE(next.canStart);
    EXPECT_TRUE(next.message.isEmpty()) << next.message.toStdString();
    EXPECT_EQ(folder->setIni(QStringLiteral("upted")), QStringLiteral("1"));
    EXPECT_EQ(folder->setIni(QStringLiteral("installed")), QStringLiteral("2.1"));
    EXPECT_EQ(folder->setIni(QStringLiteral("date")), QStringLiteral("20250314"));
    EXPECT_FALSE(durable::exists(folder->layout().staging()));
    EXPECT_FALSE(durable::exists(folder->layout().programKept()));
    EXPECT_FALSE(durable::exists(folder->layout().databaseKept()));
}

TEST_F(StagedInstall, MainProgramThatCannotStartIsReported)
{
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));
    launcher.fails = true;

    updater->installStep();

    EXPECT_EQ(sink.texts(), (QStringList { renova::updateDone(), renova::startFailed() }));
    EXPECT_EQ(folder->run(), QStringLiteral("new"));
}

// Installs `release` with db/set.ini unwritable at the commit: the files are
// in, the stamp (and with it the floor) stays pending in the journal.
void installWithStampPending(test::ProgramFolder &folder, Updater &updater, const QByteArray &zip)
{
    folder.stage(test::signRelease(zip, QStringLiteral("2.1")));
    const QString ini = folder.setIniPath();
    updater.installer().setCheckpoint([ini](InstallPoint p) {
        if (p == InstallPoint::Committed) {
            EXPECT_TRUE(QFile::remove(ini) && QDir().mkdir(ini));
        }
        return true;
    });
    updater.installStep();
    updater.installer().setCheckpoint({});
    ASSERT_TRUE(durable::exists(folder.layout().journal()));
    ASSERT_TRUE(QDir().rmdir(ini)
        && writeAll(ini, "[Version]\nupted=0\ndate=20240101\nversion=2.1\ninstalled=2.0\n"));
}

enum class InstallBy { UpdaterStep, InstallerDirectly };

class PendingStamp : public StagedInstall, public ::testing::WithParamInterface<InstallBy>
{
};

// Another signed build of the version whose stamp is pending: once the stamp
// is written, the floor is that version, and only its very build passes.
TEST_P(PendingStamp, IsFinishedBeforeTheFloorIsChecked)
{
    const test::Release release;
    const QByteArray installed = release.zip();
    installWithStampPending(*folder, *updater, installed);
    ASSERT_EQ(folder->run(), QStringLiteral("new"));
    test::Release other;
    other.program = test::programScript(QStringLiteral("other"));
    const test::SignedRelease otherBuild = test::signRelease(other.zip(), QStringLiteral("2.1"));
    folder->stage(otherBuild);
    sink.clear();

    if (GetParam() == InstallBy::UpdaterStep) {
        updater->installStep();
        EXPECT_EQ(sink.texts(), QStringList { renova::sameVersion() });
    } else {
        // The caller checked against the old floor (2.0); the install itself
        // finds the pending stamp and checks again.
        QString detail;
        const auto manifest = UpdateManifest::parse(otherBuild.manifest);
        ASSERT_TRUE(manifest);
        EXPECT_EQ(updater->installer().install(*manifest, &detail), Installer::Result::BelowFloor)
            << detail.toStdString();
    }
    EXPECT_EQ(folder->run(), QStringLiteral("new"));
    EXPECT_EQ(folder->setIni(QStringLiteral("installed")), QStringLiteral("2.1"));
    EXPECT_EQ(folder->setIni(QStringLiteral("build")).toLatin1(),
        QCryptographicHash::hash(installed, QCryptographicHash::Sha256).toHex());
    EXPECT_FALSE(durable::exists(folder->layout().journal()));
    EXPECT_EQ(launcher.starts.size(), 1); // only the first install's restart
}

INSTANTIATE_TEST_SUITE_P(
    Both, PendingStamp, ::testing::Values(InstallBy::UpdaterStep, InstallBy::InstallerDirectly));

TEST_F(StagedInstall, UpdaterHoldsTheMainProgramsLockWhileSwapping)
{
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));
    bool probed = false;
    updater->installer().setCheckpoint([&](InstallPoint p) {
        if (p != InstallPoint::SwapBegun && p != InstallPoint::Committed)
            return true;
        // What a hengsu started now finds: its lock taken, an install running.
        QLockFile hengsu(folder->layout().programLock());
        EXPECT_FALSE(hengsu.tryLock(0));
        EXPECT_TRUE(updateInProgress(folder->dir));
        probed = true;
        return true;
    });

    updater->installStep();

    EXPECT_TRUE(probed);
    EXPECT_EQ(sink.texts(), QStringList { renova::updateDone() });
    // Released before the new program is started.
    EXPECT_FALSE(QFile::exists(folder->layout().programLock()));
    QLockFile hengsu(folder->layout().programLock());
    EXPECT_TRUE(hengsu.tryLock(0));
    EXPECT_FALSE(updateInProgress(folder->dir));
}

TEST_F(StagedInstall, MainProgramStartedAfterTheCheckDefersTheInstall)
{
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));
    // The process table showed no hengsu, but one has just taken its lock.
    auto hengsu = std::make_unique<QLockFile>(folder->layout().programLock());
    ASSERT_TRUE(hengsu->tryLock(0));
    const auto before = everything();
    bool offered = false;
    QObject::connect(updater.get(), &Updater::retryOffered, updater.get(), [&] { offered = true; });

    updater->installStep();

    EXPECT_EQ(sink.texts(), QStringList { renova::closeMainProgram() });
    EXPECT_TRUE(offered);
    EXPECT_EQ(everything(), before); // the download is kept for "更新"
    EXPECT_EQ(folder->run(), QStringLiteral("old"));

    hengsu.reset();
    updater->installStep();
    EXPECT_EQ(sink.texts().last(), renova::updateDone());
    EXPECT_EQ(folder->run(), QStringLiteral("new"));
}

TEST_F(StagedInstall, ClinicsOwnOldFilesAreNeverTouched)
{
    const QString ownProgram = folder->layout().program() + QStringLiteral(".old");
    const QString ownDatabase = folder->layout().database() + QStringLiteral(".old");
    ASSERT_TRUE(writeAll(ownProgram, "the clinic's own copy"));
    ASSERT_TRUE(writeAll(ownDatabase, "the clinic's own backup"));

    // A start with no update in flight, of either program.
    EXPECT_TRUE(recoverInterruptedUpdate(folder->dir, clock, 1000).message.isEmpty());
    EXPECT_TRUE(updater->recoverAtStart());
    EXPECT_EQ(readAll(ownProgram), "the clinic's own copy");
    EXPECT_EQ(readAll(ownDatabase), "the clinic's own backup");

    // An install and a failed one.
    const test::Release release;
    folder->stage(test::signRelease(release.zip(), release.version));
    updater->installer().setCheckpoint(
        [](InstallPoint p) { return p != InstallPoint::DatabasePlaced; });
    updater->installStep();
    EXPECT_EQ(sink.texts().last(), renova::installFailed());
    EXPECT_EQ(folder->run(), QStringLiteral("old"));
    updater->installer().setCheckpoint({});
    folder->stage(test::signRelease(release.zip(), release.version));
    updater->installStep();
    EXPECT_EQ(sink.texts().last(), renova::updateDone());
    EXPECT_EQ(folder->run(), QStringLiteral("new"));
    EXPECT_EQ(readAll(ownProgram), "the clinic's own copy");
    EXPECT_EQ(readAll(ownDatabase), "the clinic's own backup");
}

// A journal written by an earlier updater kept the old files as hengsu.old
// and db/loc.db.old; the install it names is still undone with them.
TEST_F(StagedInstall, EarlierUpdatersJournalIsUndoneWithItsKeptNames)
{
    const UpdateLayout l = folder->layout();
    ASSERT_TRUE(durable::makePrivateDir(l.staging()));
    ASSERT_TRUE(durable::keepAlso(l.program(), l.legacyProgramKept()));
    ASSERT_TRUE(durable::keepAlso(l.database(), l.legacyDatabaseKept()));
    const QByteArray oldDatabase = readAll(l.database());
    ASSERT_TRUE(writeAll(l.journal(),
        R"({"step":"swapping","version":"2.1","build":"","hadProgram":true,"hadDatabase":true})"));
    // The new program was in place when it stopped.
    ASSERT_TRUE(
        writeAll(l.program() + QStringLiteral(".new"), test::programScript(QStringLiteral("new"))));
    ASSERT_TRUE(QFile::setPermissions(l.program() + QStringLiteral(".new"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(durable::renameSynced(l.program() + QStringLiteral(".new"), l.program()));

    EXPECT_TRUE(recoverInterruptedUpdate(folder->dir, clock, 1000).message.isEmpty());

    EXPECT_EQ(folder->run(), QStringLiteral("old"));
    EXPECT_EQ(readAll(l.database()), oldDatabase);
    EXPECT_FALSE(durable::exists(l.legacyProgramKept()));
    EXPECT_FALSE(durable::exists(l.legacyDatabaseKept()));
    EXPECT_FALSE(durable::exists(l.staging()));
}

// ---- archives that must be refused ---------------------------------------

struct BadArchive
{
    const char *name;
    const char *why; // part of the updater's reason
    std::function<QList<ZipEntry>(const QByteArray &outside)> entries;
    bool understate = false; // db/loc.db claims fewer bytes than it unpacks to
    QMap<QByteArray, qint64> stated = {}; // sizes the signed manifest states instead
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
    folder->stage(test::signRelease(zip, QStringLiteral("2.1"), c.stated));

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
            [](auto) { return goodEntries(); }, true },
        BadArchive { "bomb_larger_than_signed", "the signed manifest states 8192",
            [](auto) {
                return replaced(
                    "db/loc.db", { "db/loc.db", QByteArray(64 << 20, '\0'), false, 0100644 });
            },
            false, { { "db/loc.db", 8192 } } },
        BadArchive { "program_other_than_signed", "the signed manifest states 1",
            [](auto) { return goodEntries(); }, false, { { "hengsu", 1 } } }),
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
    QMap<QByteArray, qint64> sizes;
    EXPECT_TRUE(ArchiveStager::inspect(path, &sizes, &error)) << error.toStdString();
    EXPECT_EQ(sizes.value("db/loc.db"), test::Release().database.size());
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

// Which program starts next after the kill: the updater again, or the main
// program (which recovers before it opens any database).
enum class NextStart { Renova, Hengsu };

class KilledInstall : public ::testing::TestWithParam<std::tuple<int, NextStart>>
{
};

int runHelper(const QString &dir, const QMap<QString, QString> &env, QProcess::ExitStatus *status)
{
    QProcess helper;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        e.insert(it.key(), it.value());
    helper.setProcessEnvironment(e);
    helper.start(QStringLiteral(HS_INSTALL_HELPER), { dir });
    if (!helper.waitForFinished(60000))
        return -1;
    *status = helper.exitStatus();
    return helper.exitCode();
}

TEST_P(KilledInstall, LeavesAStartableProgramAndTheNextStartOneWholeVersion)
{
    test::ensureCoreApplication();
    const auto [killAt, next] = GetParam();
    QTemporaryDir root;
    const test::ProgramFolder folder(root.path());
    const UpdateLayout layout = folder.layout();
    const QByteArray oldDatabase = readAll(layout.database());
    // The clinic's own copies beside the live files, which no install names.
    ASSERT_TRUE(writeAll(layout.legacyProgramKept(), "the clinic's own copy"));
    ASSERT_TRUE(writeAll(layout.legacyDatabaseKept(), "the clinic's own backup"));
    const test::Release release;
    folder.stage(test::signRelease(release.zip(), release.version));

    QProcess::ExitStatus status = QProcess::NormalExit;
    runHelper(
        folder.dir, { { QStringLiteral("RENOVA_KILL_AT"), QString::number(killAt) } }, &status);
    const bool killed = killAt < kInstallPointCount;
    EXPECT_EQ(status == QProcess::CrashExit, killed);

    // Whatever point it was killed at, the program file is there and runs.
    EXPECT_FALSE(folder.run().isEmpty());

    const bool journaled
        = killAt >= int(InstallPoint::SwapBegun) && killAt <= int(InstallPoint::KeptFilesRemoved);
    EXPECT_EQ(durable::exists(layout.journal()), journaled);
    SystemClock clock;
    if (next == NextStart::Renova) {
        Installer(layout, clock).recover();
    } else {
        const StartupRecovery r = recoverInterruptedUpdate(folder.dir, clock, 1000);
        EXPECT_TRUE(r.canStart);
        EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    }

    const bool isNew = killAt >= int(InstallPoint::Committed);
    EXPECT_EQ(folder.run(), isNew ? QStringLiteral("new") : QStringLiteral("old"));
    EXPECT_EQ(
        readAll(layout.database()), isNew ? release.database : oldDatabase); // the same version
    EXPECT_EQ(
        folder.setIni(QStringLiteral("upted")), isNew ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(folder.setIni(QStringLiteral("installed")),
        isNew ? QStringLiteral("2.1") : QStringLiteral("2.0"));
    EXPECT_FALSE(durable::exists(layout.journal()));
    EXPECT_FALSE(durable::exists(layout.unpacked()));
    EXPECT_FALSE(durable::exists(layout.programKept()));
    EXPECT_FALSE(durable::exists(layout.databaseKept()));
    EXPECT_EQ(readAll(layout.legacyProgramKept()), "the clinic's own copy");
    EXPECT_EQ(readAll(layout.legacyDatabaseKept()), "the clinic's own backup");
    // The main program that recovers an install drops its download too; a
    // download no install had begun with stays for the updater's "更新".
    if (next == NextStart::Hengsu) {
        EXPECT_EQ(durable::exists(layout.archive()), !journaled);
    }
    // A killed updater's lock is no obstacle to the main program.
    QLockFile hengsu(layout.programLock());
    EXPECT_TRUE(hengsu.tryLock(0));
}

INSTANTIATE_TEST_SUITE_P(EachPoint, KilledInstall,
    ::testing::Combine(::testing::Range(0, kInstallPointCount + 1),
        ::testing::Values(NextStart::Renova, NextStart::Hengsu)),
    [](const auto &info) {
        return std::to_string(std::get<0>(info.param))
            + (std::get<1>(info.param) == NextStart::Renova ? "_renova" : "_hengsu");
    });

// A signed archive whose database unpacks far beyond what its headers and the
// manifest state. The helper runs with a file size limit of the stated size:
// a single byte written past it would kill the helper (SIGXFSZ).
TEST(ArchiveBomb, IsRefusedHavingWrittenNoMoreThanItsStatedSize)
{
    test::ensureCoreApplication();
    QTemporaryDir root;
    const test::ProgramFolder folder(root.path());
    constexpr qint64 stated = 64 * 1024;
    auto entries = goodEntries();
    entries[2].data = QByteArray(16 << 20, '\0');
    const QByteArray zip = test::understateSize(test::makeZip(entries), "db/loc.db", stated);
    const auto before = test::treeDigest(root.path());
    folder.stage(test::signRelease(zip, QStringLiteral("2.1")));

    QProcess::ExitStatus status = QProcess::CrashExit;
    const int code = runHelper(
        folder.dir, { { QStringLiteral("RENOVA_FSIZE_LIMIT"), QString::number(stated) } }, &status);

    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(code, int(Installer::Result::Refused));
    SystemClock clock;
    Installer(folder.layout(), clock).discardDownloads();
    EXPECT_EQ(test::treeDigest(root.path()), before);
}

// A signed release whose db/loc.db is large and not a database at all (its
// size honestly stated): refused on its first bytes. The helper may write no
// file past 64 KiB, so writing the rest first would kill it (SIGXFSZ).
TEST(ArchiveBomb, DatabaseHeaderIsJudgedBeforeTheRestIsWritten)
{
    test::ensureCoreApplication();
    constexpr qint64 limit = 64 * 1024;
    const struct
    {
        const char *name;
        QByteArray database;
    } cases[] = {
        { "zeros", QByteArray(16 << 20, '\0') },
        { "odd_page_size",
            [] {
                // A real header whose page size does not divide the file.
                QByteArray db = test::Release().database;
                db.append(QByteArray((16 << 20) + 100, '\0'));
                return db;
            }() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const test::ProgramFolder folder(root.path());
        auto entries = goodEntries();
        entries[2].data = c.database;
        const QByteArray zip = test::makeZip(entries);
        const auto before = test::treeDigest(root.path());
        folder.stage(test::signRelease(zip, QStringLiteral("2.1")));

        QProcess::ExitStatus status = QProcess::CrashExit;
        const int code = runHelper(folder.dir,
            { { QStringLiteral("RENOVA_FSIZE_LIMIT"), QString::number(limit) } }, &status);

        EXPECT_EQ(status, QProcess::NormalExit);
        EXPECT_EQ(code, int(Installer::Result::Refused));
        SystemClock clock;
        Installer(folder.layout(), clock).discardDownloads();
        EXPECT_EQ(test::treeDigest(root.path()), before);
    }
}

TEST(StartupRecovery, GivesUpWhileAnotherRunHoldsTheFolder)
{
    test::ensureCoreApplication();
    QTemporaryDir root;
    const test::ProgramFolder folder(root.path());
    const InstallLock installing(folder.dir, 0);
    ASSERT_TRUE(installing.held());
    SystemClock clock;

    const StartupRecovery r = recoverInterruptedUpdate(folder.dir, clock, 200);

    EXPECT_FALSE(r.canStart);
    EXPECT_EQ(r.message, renova::updateBusy());
}

// A hengsu started while an install runs waits for it; if the install put a
// new program in place meanwhile, the start goes on as that one, never as the
// old image on the new files.
TEST(StartupRecovery, StartThatWaitedForAnInstallGoesOnAsTheInstalledProgram)
{
    test::ensureCoreApplication();
    for (const bool replaced : { true, false }) {
        SCOPED_TRACE(replaced ? "replaced" : "unchanged");
        QTemporaryDir root;
        const test::ProgramFolder folder(root.path());
        const QString program = folder.layout().program();
        ASSERT_TRUE(
            QFile::remove(program) && QFile::copy(QStringLiteral(HS_START_HELPER), program));
        auto installing = std::make_unique<InstallLock>(folder.dir, 0);
        ASSERT_TRUE(installing->held());

        QProcess hengsu;
        hengsu.start(program, { folder.dir });
        ASSERT_TRUE(hengsu.waitForStarted());
        if (replaced) {
            const QString next = program + QStringLiteral(".new");
            ASSERT_TRUE(writeAll(next, test::programScript(QStringLiteral("new"))));
            ASSERT_TRUE(QFile::setPermissions(
                next, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            ASSERT_TRUE(durable::renameSynced(next, program));
        }
        installing.reset();

        ASSERT_TRUE(hengsu.waitForFinished(20000));
        EXPECT_EQ(hengsu.exitCode(), 0) << hengsu.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(hengsu.readAllStandardOutput()).trimmed(),
            replaced ? QStringLiteral("new") : QStringLiteral("started"));
    }
}

// ---- finding the main program ---------------------------------------------

class Sleeper
{
public:
    explicit Sleeper(const QString &program, const QStringList &args = { QStringLiteral("30") })
    {
        m_process.start(program, args);
        m_process.waitForStarted();
    }
    ~Sleeper()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool started() const { return m_process.state() == QProcess::Running; }
    void end()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

TEST(FindProcess, SeesOnlyThisFoldersProgram)
{
    test::ensureCoreApplication();
    QTemporaryDir here;
    QTemporaryDir elsewhere;
    const QString program = here.filePath(QStringLiteral("hengsu"));
    const QString foreign = elsewhere.filePath(QStringLiteral("hengsu"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), foreign));
    const ProcProcessFinder finder;

    // Another installation's hengsu, and a process that names itself this one.
    const Sleeper other(foreign);
    const Sleeper renamed(QStringLiteral("/bin/bash"),
        { QStringLiteral("-c"), QStringLiteral("exec -a '%1' /bin/sleep 30").arg(program) });
    ASSERT_TRUE(other.started() && renamed.started());
    EXPECT_FALSE(finder.FindProcess(program));

    Sleeper mine(program);
    ASSERT_TRUE(mine.started());
    EXPECT_TRUE(finder.FindProcess(program));
    // Reached through a linked folder, it is the same program.
    const QString linked = here.path() + QStringLiteral("-link");
    ASSERT_TRUE(QFile::link(here.path(), linked));
    EXPECT_TRUE(finder.FindProcess(linked + QStringLiteral("/hengsu")));
    QFile::remove(linked);
    // Replaced by an update while it runs, it still runs from this folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program + QStringLiteral(".new")));
    ASSERT_EQ(::rename(QFile::encodeName(program + QStringLiteral(".new")).constData(),
                  QFile::encodeName(program).constData()),
        0);
    EXPECT_TRUE(finder.FindProcess(program));

    mine.end();
    EXPECT_FALSE(finder.FindProcess(program));
}

// Another user's process table entry, as /proc shows it, for a test that
// cannot start processes as another user.
void fakeProcess(const QString &proc, int pid, const QString &exe, uint uid)
{
    const QString dir = proc + QLatin1Char('/') + QString::number(pid);
    QDir().mkpath(dir);
    QFile::remove(dir + QStringLiteral("/exe"));
    ASSERT_TRUE(QFile::link(exe, dir + QStringLiteral("/exe")));
    ASSERT_TRUE(writeAll(dir + QStringLiteral("/stat"), QByteArray::number(pid) + " (hengsu) S 1"));
    ASSERT_TRUE(writeAll(dir + QStringLiteral("/status"),
        QStringLiteral("Name:\thengsu\nUid:\t%1\t%1\t%1\t%1\n").arg(uid).toUtf8()));
}

TEST(FindProcess, SeesOnlyProcessesOfThisUser)
{
    test::ensureCoreApplication();
    QTemporaryDir here;
    QTemporaryDir proc;
    const QString program = here.filePath(QStringLiteral("hengsu"));
    ASSERT_TRUE(writeAll(program, "#!/bin/sh\n"));
    const ProcProcessFinder finder(proc.path());

    fakeProcess(proc.path(), 4242, program, ::geteuid() + 1);
    EXPECT_FALSE(finder.FindProcess(program));

    fakeProcess(proc.path(), 4243, program, ::geteuid());
    EXPECT_TRUE(finder.FindProcess(program));
}

} // namespace
} // namespace hs
