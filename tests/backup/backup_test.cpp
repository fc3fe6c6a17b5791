// Backups of the embedded installation and their restore: a backup taken while
// visits are saved holds every committed visit and restores to a sound
// database; a backup killed at any point leaves the earlier ones intact and no
// half file counted; a damaged or foreign backup, or one restored while the
// program runs, is refused with nothing changed.
#include "data/backup/backup_archive.h"
#include "data/backup/backup_rotation.h"
#include "data/backup/backup_state.h"
#include "data/backup/install_backup.h"
#include "data/backup/install_restore.h"
#include "data/backup/sqlite_snapshot.h"
#include "tests/support/provisioned_install.h"
#include "tests/support/temp_program_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace hs;
using namespace hs::test;

namespace {

// Converts through UTF-8, because the gtest failure messages below stream std::string.
std::string str(const QString &s)
{
    return s.toStdString();
}

// Fixes the tests' clock in December 2026, in local time: at(15, 9) is 15 December 09:00, the
// moment that names hengsu-20261215-090000.zip.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0));
}

// A plain engine connection, as a second desk of the program would hold one.
class Conn
{
public:
    // Opens without SQLITE_OPEN_CREATE, so a wrong path fails instead of leaving a new empty
    // database in the folder under test.
    explicit Conn(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // A write that meets another connection's lock retries for up to ten seconds before it
        // returns SQLITE_BUSY, so a short lock held by the backup does not end a desk's save.
        sqlite3_busy_timeout(m_db, 10000);
    }
    // Closing rolls back a transaction still open. A temporary such as Conn(tcm()) closes at the
    // end of its statement, so it holds nothing open while the next step runs.
    ~Conn() { sqlite3_close_v2(m_db); }
    Conn(const Conn &) = delete;
    Conn &operator=(const Conn &) = delete;

    int exec(const QString &sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    // Outside a BEGIN the insert commits by itself. Each row starts with fee 10, the value the
    // tests look for when a later change of the fee must not show.
    int addVisit(const QString &outpatNum)
    {
        return exec(QStringLiteral("INSERT INTO his_reg_a (outpatNum, shopId, patId, drId, "
                                   "clinicTimes, fee) VALUES ('%1', 2, 1, 1, 1, 10)")
                        .arg(outpatNum));
    }
    // Reads the first column of each row as text. If the statement cannot be prepared, s stays
    // null, the loop is skipped and the list is empty; finalizing null does nothing.
    QStringList column(const QString &sql)
    {
        QStringList out;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
        sqlite3_finalize(s);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Matches outpatNum by a LIKE pattern and sorts as text, so numbered visits come back in numeric
// order only when padded with zeros, as w000002 before w000010.
QStringList visits(const QString &tcmPath, const QString &like = QStringLiteral("%"))
{
    Conn c(tcmPath);
    return c.column(QStringLiteral("SELECT outpatNum FROM his_reg_a WHERE outpatNum LIKE '%1' "
                                   "ORDER BY outpatNum")
                        .arg(like));
}

// Every file below a folder with its bytes' hash: "nothing changed" compares these.
QMap<QString, QByteArray> snapshotOf(const QString &dir)
{
    // Keys are paths relative to dir. A folder is entered with a trailing slash and no hash, so an
    // empty folder that appears or vanishes also makes two snapshots differ.
    QMap<QString, QByteArray> files;
    const QDir root(dir);
    // Held in a std::function because the lambda calls itself by name, which an auto variable
    // could not do in its own initializer.
    std::function<void(const QString &)> walk = [&](const QString &sub) {
        const QDir d(root.filePath(sub));
        // Hidden entries are listed too; without the flag a leftover file whose name starts with a
        // dot would go unnoticed.
        for (const QFileInfo &e : d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString rel = sub.isEmpty() ? e.fileName() : sub + u'/' + e.fileName();
            if (e.isDir()) {
                files.insert(rel + u'/', {});
                walk(rel);
                continue;
            }
            QFile f(e.absoluteFilePath());
            f.open(QIODevice::ReadOnly);
            files.insert(rel, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
        }
    };
    walk({});
    return files;
}

// Gives each test its own program folder with a freshly provisioned SQLite installation and demo
// data. Backups go through backup() with a set time, and tests read the databases through separate
// connections.
class Backup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallSettings requested;
        requested.programDir = dir.path();
        ProvisionOptions o;
        o.demo = true;
        // Pins the day of provisioning to the one most tests back up on, so the data does not
        // depend on the real date.
        o.today = QDate(2026, 12, 15);
        inst = ProvisionForTest(InstallSettings::Backend::Sqlite, requested, o);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an
        // installation that was not provisioned.
        ASSERT_TRUE(inst.ok()) << str(inst.error);
    }

    // Sets only the time and leaves the target folder at its default; the tests expect the archive
    // in backupDir().
    BackupResult backup(const QDateTime &now)
    {
        BackupOptions o;
        o.now = now;
        return backupInstallation(inst.settings, o);
    }
    QString tcm() const { return dir.dbDir() + QStringLiteral("/tcm.db"); }
    QString backupDir() const { return dir.filePath(QStringLiteral("backup")); }

    // Declared before inst, so it is destroyed after it: the folder object outlives the
    // installation provisioned in it.
    TempProgramDir dir;
    ProvisionedInstall inst;
};

TEST_F(Backup, WritesAnOwnerOnlyArchiveNamingTheInstallationAndItsCounts)
{
    ASSERT_EQ(Conn(tcm()).addVisit(QStringLiteral("x1")), SQLITE_OK);
    const BackupResult r = backup(at(15, 9));
    ASSERT_TRUE(r.ok) << str(r.error);
    EXPECT_EQ(QFileInfo(r.file).fileName(), QStringLiteral("hengsu-20261215-090000.zip"));
    EXPECT_EQ(QFileInfo(r.file).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Masks out the other bits: the test only demands that neither the group nor others can read
    // the folder.
    EXPECT_EQ(QFileInfo(backupDir()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    BackupManifest m;
    QString error;
    ASSERT_TRUE(readBackupArchive(r.file, &m, &error)) << str(error);
    EXPECT_EQ(m.installation, installationFingerprint(inst.settings.keyText));
    EXPECT_EQ(m.created, at(15, 9));
    // Every database file of the installation, and set.ini; never hengsu.conf.
    QStringList names;
    for (const BackupEntry &f : m.files)
        names.append(f.name);
    for (const char *expected : { "tcm.db", "ai_tcm.db", "img.db", "tcm_2025.db", "loc.db", "set.ini" })
        EXPECT_TRUE(names.contains(QLatin1String(expected))) << expected;
    EXPECT_FALSE(names.contains(QStringLiteral("hengsu.conf")));
    QFile zip(r.file);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    EXPECT_FALSE(zip.readAll().contains(inst.settings.keyText.toLatin1()));

    const qint64 live = visits(tcm()).size();
    const qint64 archived = visits(dir.dbDir() + QStringLiteral("/tcm_2025.db")).size();
    // The manifest's total spans the live database and the archived year, so both his_reg_a tables
    // are counted here and added.
    EXPECT_EQ(m.visits(), live + archived);
    // One live row is the x1 added above; more than one shows that demo visits were counted as
    // well.
    EXPECT_GT(live, 1);

    const BackupState state = BackupState::read(dir.dbDir());
    EXPECT_EQ(state.lastGood, at(15, 9));
    EXPECT_EQ(state.lastFile, r.file);
    EXPECT_FALSE(state.lastFailed.isValid());
}

TEST_F(Backup, AVisitBeingSavedIsWhollyOutAndEveryCommittedOneIn)
{
    Conn desk(tcm());
    ASSERT_EQ(desk.addVisit(QStringLiteral("committed")), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, so the backup runs against a writer in
    // mid-transaction. That transaction holds both a new row and a change to a committed row, and
    // neither may reach the copy.
    ASSERT_EQ(desk.exec(QStringLiteral("BEGIN IMMEDIATE")), SQLITE_OK);
    ASSERT_EQ(desk.addVisit(QStringLiteral("pending")), SQLITE_OK);
    ASSERT_EQ(desk.exec(QStringLiteral("UPDATE his_reg_a SET fee = 99 WHERE outpatNum = 'committed'")), SQLITE_OK);

    const BackupResult r = backup(at(15, 9));
    ASSERT_TRUE(r.ok) << str(r.error);
    // The desk's save goes through after the copy.
    EXPECT_EQ(desk.exec(QStringLiteral("COMMIT")), SQLITE_OK);

    // Restores over the same installation, so the queries below read the backup's content and no
    // longer what the desk has committed since.
    const RestoreResult restored = restoreInstallation(inst.settings, r.file, {});
    ASSERT_TRUE(restored.ok) << str(restored.error);
    EXPECT_EQ(visits(tcm(), QStringLiteral("%committed%")), QStringList { QStringLiteral("committed") });
    EXPECT_TRUE(visits(tcm(), QStringLiteral("pending")).isEmpty());
    // 10 is the fee addVisit committed; 99 would mean that the copy took in half of the open
    // transaction.
    EXPECT_EQ(Conn(tcm()).column(QStringLiteral("SELECT fee FROM his_reg_a WHERE outpatNum = 'committed'")),
        QStringList { QStringLiteral("10") });
}

TEST_F(Backup, TakenWhileADeskKeepsSavingHoldsAnUnbrokenRunOfCommittedVisits)
{
    // Both flags are shared between the desk thread and the test thread, hence atomic: the desk
    // reports its progress in committed and the test ends it through stop.
    std::atomic<int> committed = 0;
    std::atomic<bool> stop = false;
    std::thread desk([&] {
        Conn c(tcm());
        // The bound keeps i at 99999 or less, which fits the six padded digits, so text order
        // stays the order of saving.
        for (int i = 1; !stop && i < 100000; ++i) {
            // A save is two statements in one transaction.
            if (c.exec(QStringLiteral("BEGIN")) != SQLITE_OK
                || c.addVisit(QStringLiteral("w%1").arg(i, 6, 10, QLatin1Char('0'))) != SQLITE_OK
                || c.exec(QStringLiteral("UPDATE his_reg_a SET fee = %1 WHERE outpatNum = 'w%2'")
                              .arg(i)
                              .arg(i, 6, 10, QLatin1Char('0')))
                    != SQLITE_OK
                || c.exec(QStringLiteral("COMMIT")) != SQLITE_OK) {
                c.exec(QStringLiteral("ROLLBACK"));
                return;
            }
            // Set only once COMMIT has succeeded, so each number up to this one is in the
            // database.
            committed = i;
        }
    });
    // Waits until twenty visits are saved, so the backup starts while the desk is at work and has
    // committed rows to find.
    while (committed < 20)
        std::this_thread::yield();
    // These visits were committed before the backup began, so the restored database must hold at
    // least this many.
    const int before = committed;
    const BackupResult r = backup(at(15, 9));
    const int after = committed;
    stop = true;
    // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable would terminate the whole test program.
    desk.join();
    ASSERT_TRUE(r.ok) << str(r.error);
    EXPECT_GT(committed, after) << "the desk went on saving after the backup";

    const RestoreResult restored = restoreInstallation(inst.settings, r.file, {});
    ASSERT_TRUE(restored.ok) << str(restored.error);
    const QStringList got = visits(tcm(), QStringLiteral("w%"));
    ASSERT_GE(got.size(), before);
    ASSERT_LE(got.size(), after);
    // With sorted names, entry i must be visit i + 1: got[0] is w000001, got[1] is w000002. A lost
    // visit in the middle shifts the rest and fails at the gap.
    for (int i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], QStringLiteral("w%1").arg(i + 1, 6, 10, QLatin1Char('0')));
    QList<TableRows> counts;
    QString error;
    EXPECT_TRUE(checkSqliteFile(tcm(), &counts, &error)) << str(error);
}

TEST_F(Backup, RestorePutsTheBackupBackAndKeepsTheCurrentFilesAside)
{
    const BackupResult r = backup(at(15, 9));
    ASSERT_TRUE(r.ok) << str(r.error);
    ASSERT_EQ(Conn(tcm()).addVisit(QStringLiteral("later")), SQLITE_OK);

    RestoreOptions o;
    // This time names the folder for the replaced files: 15 December 10:00 gives
    // before-restore-20261215-100000.
    o.now = at(15, 10);
    const RestoreResult restored = restoreInstallation(inst.settings, r.file, o);
    ASSERT_TRUE(restored.ok) << str(restored.error);
    EXPECT_EQ(restored.manifest.created, at(15, 9));
    EXPECT_TRUE(visits(tcm(), QStringLiteral("later")).isEmpty());
    EXPECT_EQ(restored.asideDir, dir.dbDir() + QStringLiteral("/before-restore-20261215-100000"));
    EXPECT_EQ(visits(restored.asideDir + QStringLiteral("/tcm.db"), QStringLiteral("later")).size(), 1);
    for (const BackupEntry &f : restored.manifest.files) {
        // Only databases have row counts to compare; the manifest also lists set.ini, which SQLite
        // could not check.
        if (!f.name.endsWith(u".db"))
            continue;
        QList<TableRows> counts;
        QString error;
        ASSERT_TRUE(checkSqliteFile(dir.dbDir() + u'/' + f.name, &counts, &error)) << str(error);
        EXPECT_EQ(counts, f.tables) << str(f.name);
    }
}

enum class Spoil { FlippedByte, Truncated, NotAnArchive, CountsEdited, Foreign, ProgramRunning };

// One way to make a restore fail, with a piece of the error text that the refusal must contain.
struct RefusalCase
{
    const char *name;
    Spoil spoil;
    const char *reason;
};

class RestoreRefused : public Backup, public ::testing::WithParamInterface<RefusalCase>
{
};

// Takes a good backup, adds a visit, spoils the archive or the situation as the case says, then
// restores. The added visit is absent from the backup, so a restore that went through in spite of
// the error would show.
TEST_P(RestoreRefused, AndChangesNothing)
{
    const RefusalCase &c = GetParam();
    BackupResult r = backup(at(15, 9));
    ASSERT_TRUE(r.ok) << str(r.error);
    ASSERT_EQ(Conn(tcm()).addVisit(QStringLiteral("later")), SQLITE_OK);
    QString file = r.file;
    // Declared outside the switch so that the lock stays held, and the other installation's folder
    // stays in place, until the restore has been tried.
    std::unique_ptr<QLockFile> running;
    std::unique_ptr<TempProgramDir> otherDir;
    QFile f(file);
    switch (c.spoil) {
    case Spoil::FlippedByte: {
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // XOR with a nonzero value changes the byte whatever it was: 0x00 becomes 0x5A and 0x5A
        // becomes 0x00.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
        // readAll left the position at the end; without going back, the write would append a
        // second copy instead of replacing the bytes.
        f.seek(0);
        f.write(bytes);
        f.close();
        break;
    }
    case Spoil::Truncated:
        ASSERT_TRUE(f.resize(f.size() * 2 / 3));
        break;
    case Spoil::NotAnArchive:
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("hengsu\n");
        f.close();
        break;
    case Spoil::CountsEdited: {
        // A sound archive whose manifest claims a row more than the file holds.
        BackupManifest m;
        QString error;
        const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
        QDir().mkpath(unpacked);
        ASSERT_TRUE(readBackupArchive(file, &m, &error, unpacked)) << str(error);
        QList<BackupSource> sources;
        for (BackupEntry &e : m.files) {
            sources.append({ e.name, unpacked + u'/' + e.name });
            // Raises the count in each file that has a his_reg_a table, so 40 rows are claimed as
            // 41, while the unpacked databases stay as they were. Only the comparison of counts
            // with content can tell.
            for (TableRows &t : e.tables)
                t.rows += t.table == QLatin1String("his_reg_a") ? 1 : 0;
        }
        file = dir.filePath(QStringLiteral("edited.zip"));
        ASSERT_TRUE(writeBackupArchive(file, m, sources, &error)) << str(error);
        break;
    }
    // The archive is sound in itself but comes from a second installation in its own folder, so
    // the refusal must rest on whose backup it is.
    case Spoil::Foreign: {
        otherDir = std::make_unique<TempProgramDir>();
        InstallSettings requested;
        requested.programDir = otherDir->path();
        const ProvisionedInstall other = ProvisionForTest(InstallSettings::Backend::Sqlite, requested);
        ASSERT_TRUE(other.ok()) << str(other.error);
        BackupOptions o;
        o.now = at(15, 9);
        const BackupResult theirs = backupInstallation(other.settings, o);
        ASSERT_TRUE(theirs.ok) << str(theirs.error);
        file = theirs.file;
        break;
    }
    case Spoil::ProgramRunning:
        running = std::make_unique<QLockFile>(dir.dbDir() + QStringLiteral("/hengsu.lock"));
        // A timeout of 0 makes the attempt return at once; holding the lock stands for a running
        // program.
        ASSERT_TRUE(running->tryLock(0));
        break;
    }
    // The program's lock file (taken here) is no data of the installation.
    const auto data = [&] {
        auto files = snapshotOf(dir.dbDir());
        files.remove(QStringLiteral("hengsu.lock"));
        return files;
    };
    // Taken after the switch, so whatever the case itself wrote is part of the starting state and
    // only changes by the restore count.
    const auto before = data();

    const RestoreResult restored = restoreInstallation(inst.settings, file, {});
    EXPECT_FALSE(restored.ok);
    EXPECT_TRUE(restored.error.contains(QLatin1String(c.reason))) << str(restored.error);
    EXPECT_EQ(data(), before);
    EXPECT_EQ(visits(tcm(), QStringLiteral("later")).size(), 1);
}

// The case name becomes the last part of the test's name, so it has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RestoreRefused,
    ::testing::Values(RefusalCase { "FlippedByte", Spoil::FlippedByte, "damaged" },
        RefusalCase { "Truncated", Spoil::Truncated, "" },
        RefusalCase { "NotAnArchive", Spoil::NotAnArchive, "not a readable backup" },
        RefusalCase { "CountsEdited", Spoil::CountsEdited, "rows of tcm.db differ" },
        RefusalCase { "Foreign", Spoil::Foreign, "another installation" },
        RefusalCase { "ProgramRunning", Spoil::ProgramRunning, "hengsu is running" }),
    [](const auto &info) { return std::string(info.param.name); });

// Where the helper dies: at the given arrival at this point. FileCopied with 3 lets two arrivals
// pass and kills at the third.
struct KillCase
{
    BackupPoint point;
    int times;
};

class BackupKilled : public Backup, public ::testing::WithParamInterface<KillCase>
{
};

TEST_P(BackupKilled, LeavesEarlierBackupsIntactAndNoHalfFileCounted)
{
    const KillCase kill = GetParam();
    const BackupResult earlier = backup(at(14, 18));
    ASSERT_TRUE(earlier.ok) << str(earlier.error);
    const auto earlierFiles = snapshotOf(backupDir());

    QProcess helper;
    // The backup runs in a process of its own because SIGKILL cannot be caught and would end the
    // test run too. The arguments follow the helper's order: folder, target, point, times, time.
    helper.start(QStringLiteral(HS_BACKUP_HELPER),
        { dir.path(), backupDir(), QString::number(int(kill.point)), QString::number(kill.times),
            QStringLiteral("20261215-180000") });
    ASSERT_TRUE(helper.waitForFinished(60000));
    // CrashExit proves the kill took place. A helper that never reached the point would exit
    // normally, and the checks below would then say nothing about a stopped run.
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);

    QFile earlierFile(earlier.file);
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(earlierFile.readAll(), QCryptographicHash::Sha256),
        earlierFiles.value(QFileInfo(earlier.file).fileName()));
    const QList<BackupListEntry> counted = listBackups(backupDir());
    // Relies on the order of BackupPoint: from Published on, the new archive counts beside the
    // earlier one, giving 2; before that only the earlier one counts. A new enumerator must keep
    // this order.
    EXPECT_EQ(counted.size(), kill.point >= BackupPoint::Published ? 2 : 1);
    for (const BackupListEntry &b : counted) {
        BackupManifest m;
        QString error;
        EXPECT_TRUE(readBackupArchive(b.path, &m, &error)) << str(b.path) << ": " << str(error);
    }

    // The next backup clears what the killed one left.
    const BackupResult next = backup(at(15, 19));
    ASSERT_TRUE(next.ok) << str(next.error);
    EXPECT_TRUE(QDir(backupDir()).entryList({ QStringLiteral(".hengsu-*") }, QDir::AllEntries | QDir::Hidden).filter(u".tmp").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Points, BackupKilled,
    ::testing::Values(KillCase { BackupPoint::FileCopied, 1 }, KillCase { BackupPoint::FileCopied, 3 },
        KillCase { BackupPoint::ArchiveWritten, 1 }, KillCase { BackupPoint::ArchiveChecked, 1 },
        KillCase { BackupPoint::Published, 1 }, KillCase { BackupPoint::Rotated, 1 }));

// The removed numbers are indexes into made, compared in order. The rotation's three values are
// how many days, weeks and months keep their newest backup.
struct RotationCase
{
    const char *name;
    QList<QDateTime> made;
    BackupRotation rotation;
    QList<int> removed;
};

class Rotation : public ::testing::TestWithParam<RotationCase>
{
};

TEST_P(Rotation, KeepsTheNewestOfEachDayWeekAndMonth)
{
    const RotationCase &c = GetParam();
    EXPECT_EQ(backupsToRemove(c.made, c.rotation), c.removed);
}

// Entry i is the backup of day from + i at 18:00, so indexes run from oldest to newest.
QList<QDateTime> daily(const QDate &from, int days)
{
    QList<QDateTime> made;
    for (int i = 0; i < days; ++i)
        made.append(QDateTime(from.addDays(i), QTime(18, 0)));
    return made;
}

// MonthKeepsItsNewest, traced: entries 0 to 4 are 30 and 31 October and 1, 2 and 3 November. One
// day keeps entry 4; the months keep 4 for November and 1 for October, so 0, 2 and 3 go. In
// WeekKeepsItsNewest the two days keep 7 and 6, and the weeks keep 7 and 5, so 0 to 4 go.
INSTANTIATE_TEST_SUITE_P(Cases, Rotation,
    ::testing::Values(
        RotationCase { "TwoOnOneDayKeepTheLater",
            { QDateTime(QDate(2026, 12, 15), QTime(9, 0)), QDateTime(QDate(2026, 12, 15), QTime(18, 0)) },
            { 7, 0, 0 }, { 0 } },
        RotationCase { "EightDaysKeepSeven", daily(QDate(2026, 12, 1), 8), { 7, 0, 0 }, { 0 } },
        // 1..8 December 2026: week 49 runs Mon 30 Nov .. Sun 6 Dec; the 6th is its newest.
        RotationCase { "WeekKeepsItsNewest", daily(QDate(2026, 12, 1), 8), { 2, 2, 0 },
            { 0, 1, 2, 3, 4 } },
        RotationCase { "MonthKeepsItsNewest", daily(QDate(2026, 10, 30), 5), { 1, 0, 3 },
            { 0, 2, 3 } },
        RotationCase { "NothingKeptStillKeepsTheNewest", daily(QDate(2026, 12, 1), 3), { 0, 0, 0 },
            { 0, 1 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BackupStateTest, DueOncePerDayAndWarnsAfterAWeekOrAFailure)
{
    BackupState s;
    // With no backup on record, one is due and the warning shows at once.
    EXPECT_TRUE(backupDue(s, at(15, 9)));
    EXPECT_FALSE(backupWarning(s, at(15, 9)).isEmpty());
    s.lastGood = at(15, 8);
    EXPECT_FALSE(backupDue(s, at(15, 23)));
    // Due goes by calendar day, not by 24 hours: midnight is only 16 hours after the last good
    // backup, yet a new day.
    EXPECT_TRUE(backupDue(s, at(16, 0)));
    // Exactly seven days after the last good backup there is still no warning; a day and an hour
    // later there is.
    EXPECT_TRUE(backupWarning(s, at(22, 8)).isEmpty());
    EXPECT_FALSE(backupWarning(s, at(23, 9)).isEmpty());
    // The failure is later than the last good backup at 08:00, so it warns with its error text
    // although that backup is only eleven hours old.
    s.lastFailed = at(15, 18);
    s.lastError = QStringLiteral("disk full");
    EXPECT_TRUE(backupWarning(s, at(15, 19)).contains(QLatin1String("disk full")));
}

} // namespace
