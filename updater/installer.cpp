#include "updater/installer.h"

#include "data/text/clock.h"
#include "updater/archive_stager.h"
#include "updater/durable_file.h"
#include "updater/install_lock.h"
#include "updater/installed_release.h"
#include "updater/release_check.h"
#include "updater/update_log.h"

#include <QFile>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hs {

namespace {

void setDetail(QString *detail, const QString &text)
{
    if (detail)
        *detail = text;
}

class FdCloser
{
public:
    explicit FdCloser(int fd)
        : m_fd(fd)
    {
    }
    ~FdCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdCloser(const FdCloser &) = delete;
    FdCloser &operator=(const FdCloser &) = delete;

private:
    int m_fd;
};

} // namespace

Installer::Installer(UpdateLayout layout, const Clock &clock)
    : m_layout(std::move(layout))
    , m_clock(clock)
{
}

bool Installer::reach(InstallPoint point)
{
    return !m_checkpoint || m_checkpoint(point);
}

Installer::Result Installer::refuse(QString *detail, const QString &why)
{
    durable::removeTree(m_layout.unpacked());
    setDetail(detail, why);
    return Result::Refused;
}

Installer::Result Installer::abandon(QString *detail, const QString &why)
{
    durable::removeTree(m_layout.unpacked());
    setDetail(detail, why);
    return Result::Failed;
}

bool Installer::saveJournal(const InstallJournal &journal)
{
    return durable::writeAtomic(m_layout.journal(), journal.toJson());
}

bool Installer::hasRoomFor(qint64 bytes) const
{
    const auto free = durable::freeBytes(m_layout.programDir);
    // A filesystem that cannot tell is tried; the write fails cleanly if full.
    return !free || *free >= spaceNeeded(bytes);
}

bool Installer::prepareDbDir()
{
    // Everything in db/ is the owner's alone.
    return durable::makePrivateDir(m_layout.dbDir());
}

Installer::Result Installer::install(const UpdateManifest &manifest, QString *detail)
{
    const InstallLock lock(m_layout.programDir, m_lockWaitMs);
    if (!lock.held()) {
        // Its staging folder is the other run's: leave it alone.
        setDetail(detail, QStringLiteral("another run is replacing the files"));
        return Result::Failed;
    }
    // The main program may not start on files being replaced, nor may they be
    // replaced under a main program that started after the updater looked.
    if (!prepareDbDir()) {
        setDetail(detail, QStringLiteral("cannot create the db folder owner-only"));
        return Result::Failed;
    }
    QLockFile programLock(m_layout.programLock());
    if (!programLock.tryLock(0)) {
        setDetail(detail, QStringLiteral("the main program holds %1").arg(m_layout.programLock()));
        return Result::MainProgramRuns;
    }
    const Recovery recovered = recoverLocked(detail);
    if (recovered == Recovery::Failed || recovered == Recovery::StampFailed)
        return Result::Failed;
    // A pending install finished just now may have raised the floor past
    // the release the caller checked.
    const ReleaseCheck floor
        = ReleaseCheck::againstFloor(manifest, InstalledRelease::read(m_layout.dbDir()));
    if (!floor.accepted()) {
        setDetail(detail, floor.detail);
        return Result::BelowFloor;
    }

    // The exact bytes that were measured are the bytes that get unpacked.
    const int fd = ::open(
        QFile::encodeName(m_layout.archive()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(detail, QStringLiteral("no downloaded archive"));
    FdCloser closeArchive(fd);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != manifest.size)
        return refuse(detail, QStringLiteral("archive size differs from the manifest"));
    qint64 read = 0;
    const auto digest = durable::sha256Hex(fd, &read);
    if (!digest || read != manifest.size || *digest != manifest.sha256)
        return refuse(detail, QStringLiteral("archive digest differs from the manifest"));
    if (!reach(InstallPoint::ArchiveChecked))
        return abandon(detail, QStringLiteral("stopped after the archive check"));

    if (!hasRoomFor(manifest.unpackedSize())) {
        setDetail(detail,
            QStringLiteral("%1 bytes needed free in %2")
                .arg(spaceNeeded(manifest.unpackedSize()))
                .arg(m_layout.programDir));
        return Result::NoSpace;
    }
    if (!durable::removeTree(m_layout.unpacked()) || !durable::makePrivateDir(m_layout.unpacked()))
        return abandon(detail, QStringLiteral("cannot prepare the staging folder"));
    QString why;
    if (!ArchiveStager::extract(fd, m_layout.unpacked(), manifest.entries, &why))
        return refuse(detail, why);
    if (!reach(InstallPoint::Unpacked))
        return abandon(detail, QStringLiteral("stopped after unpacking"));

    struct stat prog
    {
    };
    if (::lstat(QFile::encodeName(m_layout.unpackedProgram()).constData(), &prog) != 0
        || !S_ISREG(prog.st_mode) || prog.st_size == 0 || (prog.st_mode & S_IXUSR) == 0)
        return refuse(detail, QStringLiteral("the new program is missing or not executable"));
    if (!checkDatabase(m_layout.unpackedDatabase(), &why))
        return refuse(detail, why);
    if (!reach(InstallPoint::Staged))
        return abandon(detail, QStringLiteral("stopped after staging"));

    if (!prepareDbDir())
        return abandon(detail, QStringLiteral("cannot create the db folder owner-only"));

    InstallJournal journal;
    journal.keptInStaging = true;
    journal.version = manifest.version;
    journal.build = manifest.sha256;
    journal.hadProgram = durable::exists(m_layout.program());
    journal.hadDatabase = durable::exists(m_layout.database());
    if (!saveJournal(journal)) {
        durable::removeSynced(m_layout.journal());
        return abandon(detail, QStringLiteral("cannot write the install journal"));
    }

    // Each file is replaced by one rename over it, so its name never goes
    // missing; the old file stays reachable under its kept name (in the
    // staging folder) until the journal says "committed".
    const auto kept = keptNames(journal);
    const QString &programKept = kept.first;
    const QString &databaseKept = kept.second;
    const auto swapped = [&] {
        if (!reach(InstallPoint::SwapBegun))
            return false;
        if (journal.hadProgram && !durable::keepAlso(m_layout.program(), programKept))
            return false;
        if (!reach(InstallPoint::ProgramKept))
            return false;
        if (journal.hadDatabase && !durable::keepAlso(m_layout.database(), databaseKept))
            return false;
        if (!reach(InstallPoint::DatabaseKept))
            return false;
        if (!durable::renameSynced(m_layout.unpackedProgram(), m_layout.program()))
            return false;
        if (!reach(InstallPoint::ProgramPlaced))
            return false;
        if (!durable::renameSynced(m_layout.unpackedDatabase(), m_layout.database()))
            return false;
        if (!reach(InstallPoint::DatabasePlaced))
            return false;
        journal.step = InstallJournal::Step::Committed;
        return saveJournal(journal);
    };
    if (!swapped()) {
        journal.step = InstallJournal::Step::Swapping;
        if (!rollBack(journal)) {
            setDetail(detail,
                QStringLiteral("swap failed and the old files could not all be put "
                               "back; the next start retries"));
            return Result::Failed;
        }
        setDetail(detail, QStringLiteral("swap failed; the old files are back"));
        return Result::Failed;
    }
    reach(InstallPoint::Committed);
    if (!finish(journal, detail))
        return Result::InstalledUnstamped;
    setDetail(detail, {});
    return Result::Installed;
}

std::pair<QString, QString> Installer::keptNames(const InstallJournal &journal) const
{
    if (journal.keptInStaging)
        return { m_layout.programKept(), m_layout.databaseKept() };
    return { m_layout.legacyProgramKept(), m_layout.legacyDatabaseKept() };
}

bool Installer::rollBack(const InstallJournal &journal)
{
    struct Pair
    {
        QString live;
        QString kept;
        bool had;
    };
    const auto [programKept, databaseKept] = keptNames(journal);
    const Pair pairs[] = {
        { m_layout.program(), programKept, journal.hadProgram },
        { m_layout.database(), databaseKept, journal.hadDatabase },
    };
    bool ok = true;
    for (const Pair &p : pairs) {
        // The kept name is the old file: rename it back over a new one. While
        // both names are still the same file, only the second name goes (a
        // rename between two names of one file does nothing). Without a kept
        // name, the live file is the original unless there was none.
        if (durable::exists(p.kept)) {
            ok = (durable::sameFile(p.live, p.kept) ? durable::removeSynced(p.kept)
                                                    : durable::renameSynced(p.kept, p.live))
                && ok;
        } else if (!p.had) {
            ok = durable::removeSynced(p.live) && ok;
        }
    }
    if (!ok) {
        qCWarning(lcRenova) << "cannot put the old files back in" << m_layout.programDir;
        return false;
    }
    durable::removeTree(m_layout.unpacked());
    if (!durable::removeSynced(m_layout.journal()))
        return false;
    removeStagingIfEmpty();
    return true;
}

bool Installer::finish(const InstallJournal &journal, QString *detail)
{
    // A rollback journal or WAL beside db/loc.db belongs to the old database:
    // SQLite would apply it to the new one at its first open.
    for (const char *sidecar : { "-journal", "-wal", "-shm" })
        durable::removeSynced(m_layout.database() + QLatin1String(sidecar));

    // A passing fault (a scanner holding the file) gets a second and third try.
    QString why;
    bool stamped = false;
    for (int attempt = 0; attempt < 3 && !stamped; ++attempt) {
        if (attempt > 0)
            QThread::msleep(200);
        stamped = InstalledRelease::stamp(m_layout.dbDir(),
            InstalledRelease { journal.version, journal.build }, m_clock.today(), &why);
    }
    if (!stamped) {
        // The journal stays "committed": the next start of either program
        // stamps again. Until then the old floor holds.
        qCWarning(lcRenova) << "installed" << journal.version << "but the stamp failed:" << why;
        setDetail(detail, why);
        return false;
    }
    reach(InstallPoint::Stamped);
    const auto [programKept, databaseKept] = keptNames(journal);
    durable::removeSynced(programKept);
    durable::removeSynced(databaseKept);
    reach(InstallPoint::KeptFilesRemoved);
    durable::removeTree(m_layout.unpacked());
    durable::removeSynced(m_layout.journal());
    removeStagingIfEmpty();
    reach(InstallPoint::Finished);
    return true;
}

Installer::Recovery Installer::recover(QString *detail, Leftovers leftovers)
{
    const InstallLock lock(m_layout.programDir, m_lockWaitMs);
    if (!lock.held()) {
        setDetail(detail, QStringLiteral("another run is replacing the files"));
        return Recovery::Busy;
    }
    const Recovery recovery = recoverLocked(detail);
    if (leftovers == Leftovers::DropAfterJournal
        && (recovery == Recovery::RolledBack || recovery == Recovery::Completed))
        discardDownloads();
    return recovery;
}

Installer::Recovery Installer::recoverLocked(QString *detail)
{
    QFile file(m_layout.journal());
    if (!durable::exists(m_layout.journal())) {
        // Nothing was in flight. Only the updater's own staging folder is
        // looked at: hengsu.old or db/loc.db.old beside the live files are
        // the clinic's own when no journal names them. Kept names in staging
        // are leftovers of a completed install, unless the live file is missing.
        durable::removeTree(m_layout.unpacked());
        const std::pair<QString, QString> pairs[] = {
            { m_layout.program(), m_layout.programKept() },
            { m_layout.database(), m_layout.databaseKept() },
        };
        for (const auto &[live, kept] : pairs) {
            if (!durable::exists(kept))
                continue;
            if (durable::exists(live))
                durable::removeSynced(kept);
            else if (!durable::renameSynced(kept, live))
                qCWarning(lcRenova) << "cannot move" << kept << "back to" << live;
        }
        setDetail(detail, {});
        return Recovery::Clean;
    }
    std::optional<InstallJournal> journal;
    if (file.open(QIODevice::ReadOnly))
        journal = InstallJournal::parse(file.read(64 * 1024));
    file.close();
    if (!journal) {
        // Unreadable journal: undo with what the kept names in staging tell
        // (never files beside the live ones, which may be the clinic's own).
        InstallJournal guess;
        guess.hadProgram = true;
        guess.hadDatabase = true;
        guess.keptInStaging = true;
        journal = guess;
    }
    if (journal->step == InstallJournal::Step::Committed) {
        QString why;
        if (!finish(*journal, &why)) {
            setDetail(detail,
                QStringLiteral("installed %1, but the stamp failed: %2")
                    .arg(journal->version, why));
            return Recovery::StampFailed;
        }
        setDetail(detail, QStringLiteral("completed the install of %1").arg(journal->version));
        qCInfo(lcRenova) << "completed the install of" << journal->version;
        return Recovery::Completed;
    }
    if (!rollBack(*journal)) {
        setDetail(detail, QStringLiteral("cannot put the old files back"));
        return Recovery::Failed;
    }
    setDetail(detail, QStringLiteral("undid an unfinished install"));
    qCInfo(lcRenova) << "undid an unfinished install in" << m_layout.programDir;
    return Recovery::RolledBack;
}

void Installer::discardDownloads()
{
    durable::removeSynced(m_layout.archive());
    durable::removeSynced(m_layout.manifest());
    durable::removeSynced(m_layout.signature());
    durable::removeSynced(m_layout.archive() + QStringLiteral(".part"));
    removeStagingIfEmpty();
}

void Installer::removeStagingIfEmpty()
{
    // rmdir removes only an empty folder: a download or a journal keeps it.
    ::rmdir(QFile::encodeName(m_layout.staging()).constData());
}

bool Installer::checkDatabase(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16)) {
        setDetail(error, QStringLiteral("loc.db is missing or not an SQLite file"));
        return false;
    }
    file.close();
    const QString name = QStringLiteral("renova-check-") + QUuid::createUuid().toString();
    bool ok = false;
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next()) {
                const QString answer = q.value(0).toString();
                ok = answer == QLatin1String("ok") && !q.next();
                if (!ok)
                    why = QStringLiteral("loc.db integrity check: %1").arg(answer);
            } else {
                why = QStringLiteral("loc.db cannot be read");
            }
        } else {
            why = QStringLiteral("loc.db cannot be opened");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        setDetail(error, why);
    return ok;
}

} // namespace hs
