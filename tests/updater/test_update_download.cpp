// Download and install against a real HTTP server on loopback.

#include "data/text/clock.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"
#include "tests/updater/http_test_server.h"
#include "tests/updater/update_testkit.h"
#include "updater/installer.h"
#include "updater/update_manifest.h"
#include "updater/update_messages.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <limits>

#include <memory>

namespace hs {
namespace {

using Route = test::HttpTestServer::Route;

// Runs an Updater against a local HTTP server that serves a signed release, and compares its
// messages, the requests it made and the installed files with what each case expects. In the
// Download table a row first spoils the server's answers or tightens a limit, and the transfer
// then leads to either an install or an untouched folder. The DownloadGuard tests cover the
// situations in which nothing may be fetched: an unfinished stamp and a running main program, and
// they check the lock that keeps a second updater out of the same installation.
const QString kManifest = QStringLiteral("/upt/renova.json");
const QString kSignature = QStringLiteral("/upt/renova.json.sig");
const QString kArchive = QStringLiteral("/upt/renova.zip");

// What a row may change. The release is the signed original, so a row can derive a spoiled answer
// from it while the other two files stay as they were published.
struct Served
{
    test::HttpTestServer &server;
    test::SignedRelease release;
};

// The defaults describe a common refusal: the manifest is fine and the archive is fetched, but it
// fails verification and nothing is installed. Rows state only where they differ.
struct DownloadCase
{
    const char *name;
    std::function<void(Served &)> serve; // changes what the server offers
    const char *accepted = "2.1";
    const char *installed = "2.0";
    // A function that gives the expected text. A star at its end means that only the beginning has
    // to match, for messages that end in a changing figure or cause.
    std::function<QString()> message = renova::verifyFailed;
    // False for cases that must be settled before the archive is asked for, such as a bad
    // signature or an older version.
    bool archiveRequested = true;
    bool installs = false;
    TransferLimits limits = {};
    // The row without room sets this to a quarter of the largest qint64, about 2.3e18 bytes. No
    // disk has that much free, and adding the size of a release to it still does not overflow.
    qint64 freeSpaceReserve = Installer::kDefaultFreeSpaceReserve;
};

class Download : public ::testing::TestWithParam<DownloadCase>
{
};

TEST_P(Download, InstallsOnlyAWholeSignedRelease)
{
    const DownloadCase &c = GetParam();
    test::ensureCoreApplication();
    QTemporaryDir root;
    const test::ProgramFolder folder(
        root.path(), QString::fromUtf8(c.accepted), QString::fromUtf8(c.installed));
    test::HttpTestServer server;
    ASSERT_TRUE(server.listen());
    const test::Release release;
    Served served { server, test::signRelease(release.zip(), release.version) };
    server.serve(kManifest, served.release.manifest);
    server.serve(kSignature, served.release.signature);
    server.serve(kArchive, served.release.zip);
    // Runs after the good answers are in place, because a row replaces just the ones it wants to
    // spoil.
    if (c.serve)
        c.serve(served);

    test::RecordingSink sink;
    test::FakeFinder finder;
    test::RecordingLauncher launcher;
    FixedClock clock(QDateTime(QDate(2025, 6, 1), QTime(8, 0)));
    Updater updater({ folder.dir, server.base(), test::trustedPublicKey(), c.limits },
        { sink, finder, launcher, clock });
    updater.installer().setFreeSpaceReserve(c.freeSpaceReserve);
    bool ended = false;
    bool installed = false;
    // A successful download is not the end, since the install step follows it. Only a failed one
    // finishes the case here; otherwise installEnded does.
    QObject::connect(&updater, &Updater::downloadEnded, &updater, [&](bool ok) {
        if (!ok)
            ended = true;
    });
    // The window's one-shot timer runs the install step after the transfer.
    QObject::connect(&updater, &Updater::transferFinished, &updater,
        [&] { QTimer::singleShot(100, &updater, [&] { updater.installStep(); }); });
    QObject::connect(&updater, &Updater::installEnded, &updater, [&](bool ok) {
        ended = true;
        installed = ok;
    });
    // Taken before the download starts, so that a refused case can be held to the exact state it
    // began with.
    const auto before = test::treeDigest(root.path());

    QElapsedTimer took;
    took.start();
    updater.startDownload();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    // The slow and silent servers have to be given up by the updater's own limits, which those
    // rows set short.
    EXPECT_LT(took.elapsed(), 10000);

    // Exactly one message for each run: a second one, or none, would be wrong even if the first
    // text matched.
    ASSERT_EQ(sink.texts().size(), 1) << sink.texts().join(u'|').toStdString();
    const QString expected = c.message();
    // The star is cut off before comparing, so it does not have to appear in the message.
    if (expected.endsWith(QLatin1Char('*'))) {
        EXPECT_TRUE(sink.texts()[0].startsWith(expected.chopped(1)))
            << sink.texts()[0].toStdString();
    } else {
        EXPECT_EQ(sink.texts()[0], expected);
    }
    // Looks at what the server was really asked for, which shows that the manifest was judged
    // before the archive was fetched.
    EXPECT_EQ(server.requests().contains(kArchive), c.archiveRequested);
    EXPECT_EQ(installed, c.installs);
    if (c.installs) {
        EXPECT_EQ(folder.run(), QStringLiteral("new"));
        EXPECT_EQ(folder.setIni(QStringLiteral("upted")), QStringLiteral("1"));
        EXPECT_EQ(folder.setIni(QStringLiteral("date")), QStringLiteral("20250601"));
        ASSERT_EQ(launcher.starts.size(), 1);
        EXPECT_EQ(launcher.starts[0].program, folder.layout().program());
        EXPECT_FALSE(QFile::exists(folder.layout().staging()));
    } else {
        // Every installed file byte for byte, and no download left behind.
        EXPECT_EQ(test::treeDigest(root.path()), before);
        EXPECT_TRUE(launcher.starts.isEmpty());
    }
}

// Only the common beginning is compared, because what follows is the cause of the particular
// failure.
QString failedTransfer()
{
    return renova::downloadFailed(QString()) + QLatin1Char('*');
}

// Turns a change to the archive's bytes into a row's serve step. It works on a copy, and the
// manifest and signature still describe the original, so the changed archive no longer matches its
// signed digest.
const auto withZip = [](std::function<void(QByteArray &)> change) {
    return [change](Served &s) {
        QByteArray zip = s.release.zip;
        change(zip);
        s.server.serve(kArchive, zip);
    };
};

INSTANTIATE_TEST_SUITE_P(Table, Download,
    ::testing::Values(DownloadCase { "good", {}, "2.1", "2.0", renova::updateDone, true, true },
        DownloadCase { "nothing_recorded_yet", {}, "", "", renova::updateDone, true, true },
        DownloadCase { "flipped_byte", withZip([](QByteArray &z) { z[z.size() / 2] ^= 0x01; }) },
        DownloadCase { "truncated",
            [](Served &s) {
                // Half the archive is sent. Here the client can tell that the transfer was cut
                // short, so it is reported as a failed download and not as a failed check.
                s.server.route(
                    kArchive, Route { 200, s.release.zip, -2, s.release.zip.size() / 2 });
            },
            "2.1", "2.0", failedTransfer },
        DownloadCase { "truncated_without_length",
            [](Served &s) {
                // The same half without a stated length. The end of the connection then looks like
                // the end of the file, so the loss comes out only when the archive is compared
                // with the manifest.
                s.server.route(
                    kArchive, Route { 200, s.release.zip, -1, s.release.zip.size() / 2 });
            } },
        DownloadCase { "larger_than_declared",
            withZip([](QByteArray &z) { z.append(QByteArray(4096, 'x')); }) },
        DownloadCase { "larger_than_declared_without_length",
            [](Served &s) {
                // With no length stated, the 4096 extra bytes are not announced beforehand. The
                // size in the signed manifest is what they have to be held against.
                s.server.route(kArchive, Route { 200, s.release.zip + QByteArray(4096, 'x'), -1 });
            } },
        DownloadCase { "signature_missing",
            [](Served &s) {
                s.server.route(kSignature, Route { 404, "not found" });
            },
            "2.1", "2.0", renova::verifyFailed, false },
        DownloadCase { "signature_garbage",
            [](Served &s) { s.server.serve(kSignature, "<html>error</html>"); }, "2.1", "2.0",
            renova::verifyFailed, false },
        DownloadCase { "signature_other_key",
            [](Served &s) {
                // The signature is valid for this very manifest, but was made with a key that the
                // installation does not trust.
                s.server.serve(kSignature, test::signWithOtherKey(s.release.manifest));
            },
            "2.1", "2.0", renova::verifyFailed, false },
        DownloadCase { "older_version", {}, "", "2.2", renova::olderVersion, false },
        DownloadCase { "other_version", {}, "2.3", "2.0", renova::otherVersion, false },
        DownloadCase { "archive_missing",
            [](Served &s) {
                s.server.route(kArchive, Route { 404, "not found" });
            },
            "2.1", "2.0", failedTransfer },
        DownloadCase { "server_down", [](Served &s) { s.server.shutDown(); }, "2.1", "2.0",
            failedTransfer, false },
        DownloadCase { "trickling_server",
            [](Served &s) {
                // One byte every 100 ms: never idle long, never done in time.
                Route slow { 200, s.release.zip };
                slow.chunk = 1;
                slow.intervalMs = 100;
                s.server.route(kArchive, slow);
            },
            "2.1", "2.0",
            [] {
                // The message is cut at its opening bracket, so the row does not depend on the
                // figure that follows.
                const QString timedOut = renova::downloadTimedOut(0);
                return renova::downloadFailed(timedOut.left(timedOut.indexOf(u'（')))
                    + QLatin1Char('*');
            },
            true, false,
            // A deadline of a second, so that the test does not wait for minutes.
            { 30000, 1 << 20, 1000 } },
        DownloadCase { "server_never_answers",
            [](Served &s) {
                // The manifest is the first thing asked for, so a server that is silent there
                // leaves the archive unrequested.
                Route silent;
                silent.silent = true;
                s.server.route(kManifest, silent);
            },
            "2.1", "2.0",
            // The system's own words, not the network library's.
            [] { return renova::downloadFailed(renova::serverSilent(1)); }, false, false,
            { 500, 8 * 1024, 120000 } },
        DownloadCase { "trickle_below_the_window_rate",
            [](Served &s) {
                // 20 bytes a second: the total deadline is far, the window is not.
                Route slow { 200, s.release.zip };
                // A byte still arrives every 50 ms, so waiting for a pause in the transfer would
                // not end it. The rate has to be measured.
                slow.chunk = 1;
                slow.intervalMs = 50;
                s.server.route(kArchive, slow);
            },
            "2.1", "2.0",
            [] {
                const QString slow = renova::transferTooSlow(0, 0);
                return renova::downloadFailed(slow.left(slow.indexOf(u'（'))) + QLatin1Char('*');
            },
            true, false, { 30000, 8 * 1024, 600000, 400, 1024 } },
        DownloadCase { "no_room_for_the_release", {}, "2.1", "2.0",
            [] { return renova::noDiskSpace(0).left(6) + QLatin1Char('*'); }, false, false, {},
            std::numeric_limits<qint64>::max() / 4 }),
    [](const auto &info) { return std::string(info.param.name); });

// An install whose files are in but whose stamp could not be written: a
// later updater finishes the stamp before anything else, and fetches nothing.
TEST(DownloadGuard, PendingStampIsFinishedWithoutADownload)
{
    test::ensureCoreApplication();
    QTemporaryDir root;
    const test::ProgramFolder folder(root.path());
    const UpdateLayout layout = folder.layout();
    const test::Release release;
    test::stage(layout, test::signRelease(release.zip(), release.version));
    const QString ini = folder.setIniPath();
    // The content is kept because the file is removed below and has to come back unchanged for the
    // second half of the test.
    const QByteArray iniBefore = [&] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    FixedClock clock(QDateTime(QDate(2025, 6, 1), QTime(8, 0)));
    {
        // Lives in its own block, so the first installer is gone before the second updater takes
        // up the folder.
        Installer first(layout, clock);
        // Interrupts the install at the point where the new files are in place. A folder put where
        // set.ini was makes writing the stamp fail, and returning true lets the install run on
        // into that failure.
        first.setCheckpoint([&](InstallPoint p) {
            if (p == InstallPoint::Committed) {
                EXPECT_TRUE(QFile::remove(ini) && QDir().mkdir(ini));
            }
            return true;
        });
        const auto manifest
            = UpdateManifest::parse(test::signRelease(release.zip(), release.version).manifest);
        ASSERT_TRUE(manifest);
        ASSERT_EQ(first.install(*manifest), Installer::Result::InstalledUnstamped);
    }
    // The server offers the complete release, so an empty list of requests means that the updater
    // chose not to ask.
    test::HttpTestServer server;
    ASSERT_TRUE(server.listen());
    const test::SignedRelease published = test::signRelease(release.zip(), release.version);
    server.serve(kManifest, published.manifest);
    server.serve(kSignature, published.signature);
    server.serve(kArchive, published.zip);
    test::RecordingSink sink;
    test::FakeFinder finder;
    test::RecordingLauncher launcher;
    Updater second(
        { folder.dir, server.base(), test::trustedPublicKey() }, { sink, finder, launcher, clock });

    // set.ini still cannot be written: said so, nothing fetched, nothing called broken.
    second.startDownload();
    // The condition is never met, so this simply waits 200 ms, which gives a request that should
    // not happen time to show up.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(sink.texts(), QStringList { renova::stampFailed() });
    EXPECT_FALSE(second.isDownloading());
    EXPECT_TRUE(server.requests().isEmpty());
    // The new program already runs although the stamp is missing, which is why the message must
    // not call the installation broken.
    EXPECT_EQ(folder.run(), QStringLiteral("new"));

    // Once it can: the stamp is written, and that is the update done.
    ASSERT_TRUE(QDir().rmdir(ini));
    QFile restored(ini);
    ASSERT_TRUE(
        restored.open(QIODevice::WriteOnly) && restored.write(iniBefore) == iniBefore.size());
    // Closed before the next attempt, so that the content is on disk and not still in the buffer
    // when the updater reads it.
    restored.close();
    // Drops the earlier failure, so that the list below holds just what the second attempt says.
    sink.clear();
    second.startDownload();
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(sink.texts(), QStringList { renova::updateDone() });
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(folder.setIni(QStringLiteral("upted")), QStringLiteral("1"));
    EXPECT_EQ(folder.setIni(QStringLiteral("installed")), QStringLiteral("2.1"));
    // The staged files go once the stamp is written, so that a later start does not find an update
    // waiting to be finished.
    EXPECT_FALSE(QFile::exists(layout.staging()));
    EXPECT_EQ(folder.run(), QStringLiteral("new"));
}

TEST(DownloadGuard, OneUpdaterPerInstallation)
{
    test::ensureCoreApplication();
    QTemporaryDir root;
    const test::ProgramFolder folder(root.path());
    test::RecordingSink sink;
    test::FakeFinder finder;
    test::RecordingLauncher launcher;
    SystemClock clock;
    // Each call makes a separate updater for the folder. The sink, finder, launcher and clock are
    // shared by reference and have to outlive it.
    const auto updaterOf = [&](const QString &dir) {
        return std::make_unique<Updater>(
            UpdaterConfig { dir, QStringLiteral("http://127.0.0.1:9/"), test::trustedPublicKey() },
            Updater::Services { sink, finder, launcher, clock });
    };
    // Held in a variable because the claim lasts as long as the updater. The other updaters here
    // are temporaries and give up theirs at the end of the statement.
    auto first = updaterOf(folder.dir);
    ASSERT_TRUE(first->claimInstallation());
    EXPECT_FALSE(updaterOf(folder.dir)->claimInstallation());
    // Another installation has its own updater.
    QTemporaryDir elsewhere;
    const test::ProgramFolder other(elsewhere.path());
    EXPECT_TRUE(updaterOf(other.dir)->claimInstallation());
    // Destroying the first updater frees the installation, so the claim on the next line can
    // succeed.
    first.reset();
    EXPECT_TRUE(updaterOf(folder.dir)->claimInstallation());

    // A lock left by an updater that was killed is taken over.
    qint64 gone = 4194303;
    // Counts down to a number with no entry in /proc, so that the lock names a process that is not
    // running.
    while (QFile::exists(QStringLiteral("/proc/%1").arg(gone)))
        --gone;
    QFile stale(folder.dir + QStringLiteral("/db/renova.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Process number, program name and host, one to a line. The host has to be this machine,
    // because a process number says nothing about whether a process is alive on another one.
    stale.write(
        QByteArray::number(gone) + "\nrenova\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    // The lock has to be complete on disk before the next updater reads it.
    stale.close();
    EXPECT_TRUE(updaterOf(folder.dir)->claimInstallation());
}

TEST(DownloadGuard, RunningMainProgramFetchesNothing)
{
    test::ensureCoreApplication();
    QTemporaryDir root;
    const test::ProgramFolder folder(root.path());
    test::HttpTestServer server;
    ASSERT_TRUE(server.listen());
    test::RecordingSink sink;
    test::FakeFinder finder;
    // Set before the updater starts, so the main program counts as running from the first check.
    finder.running = true;
    test::RecordingLauncher launcher;
    SystemClock clock;
    Updater updater(
        { folder.dir, server.base(), test::trustedPublicKey() }, { sink, finder, launcher, clock });
    const auto before = test::treeDigest(root.path());

    updater.startDownload();
    test::waitUntil([] { return false; }, 200);

    EXPECT_EQ(sink.texts(), QStringList { renova::closeMainProgram() });
    EXPECT_FALSE(updater.isDownloading());
    EXPECT_TRUE(server.requests().isEmpty());
    // Nothing in the folder may change either, so refusing must not leave a lock or a staging
    // folder behind.
    EXPECT_EQ(test::treeDigest(root.path()), before);
}

} // namespace
} // namespace hs
