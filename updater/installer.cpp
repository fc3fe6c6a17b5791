#include "updater/installer.h"

#include "data/db/set_ini.h"
#include "data/text/clock.h"
#include "updater/archive_stager.h"
#include "updater/durable_file.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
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

Installer::Result Installer::install(const UpdateManifest &manifest, QString *detail)
{
    if (recover(detail) == Recovery::Failed)
        return Result::Failed;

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

    if (!durable::removeTree(m_layout.unpacked()) || !durable::makePrivateDir(m_layout.unpacked()))
        return abandon(detail, QStringLiteral("cannot prepare the staging folder"));
    QString why;
    if (!ArchiveStager::extract(fd, m_layout.unpacked(), &why))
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

    if (::mkdir(QFile::encodeName(m_layout.dbDir()).constData(), 0755) != 0 && errno != EEXIST)
        return abandon(detail, QStringLiteral("cannot create the db folder"));

    InstallJournal journal;
    journal.version = manifest.version;
    journal.hadProgram = durable::exists(m_layout.program());
    journal.hadDatabase = durable::exists(m_layout.database());
    if (!saveJournal(journal)) {
        durable::removeSynced(m_layout.journal());
        return abandon(detail, QStringLiteral("cannot write the install journal"));
    }

    const auto swapped = [&] {
        if (!reach(InstallPoint::SwapBegun))
            return false;
        if (journal.hadProgram
            && !durable::renameSynced(m_layout.program(), m_layout.programKept()))
            return false;
        if (!reach(InstallPoint::ProgramKept))
            return false;
        if (journal.hadDatabase
            && !durable::renameSynced(m_layout.database(), m_layout.databaseKept()))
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
    finish(journal);
    setDetail(detail, {});
    return Result::Installed;
}

bool Installer::rollBack(const InstallJournal &journal)
{
    struct Pair
    {
        QString live;
        QString kept;
        bool had;
    };
    const Pair pairs[] = {
        { m_layout.program(), m_layout.programKept(), journal.hadProgram },
        { m_layout.database(), m_layout.databaseKept(), journal.hadDatabase },
    };
    bool ok = true;
    for (const Pair &p : pairs) {
        // rename() replaces a new file that may already be in place; without a
        // kept file, the live one is the original unless there was none.
        if (durable::exists(p.kept))
            ok = durable::renameSynced(p.kept, p.live) && ok;
        else if (!p.had)
            ok = durable::removeSynced(p.live) && ok;
    }
    if (!ok)
        return false;
    durable::removeTree(m_layout.unpacked());
    return durable::removeSynced(m_layout.journal());
}

void Installer::finish(const InstallJournal &journal)
{
    stamp(journal.version);
    reach(InstallPoint::Stamped);
    durable::removeSynced(m_layout.programKept());
    durable::removeSynced(m_layout.databaseKept());
    reach(InstallPoint::KeptFilesRemoved);
    durable::removeTree(m_layout.unpacked());
    durable::removeSynced(m_layout.journal());
    reach(InstallPoint::Finished);
}

void Installer::stamp(const QString &version)
{
    const SetIni ini(m_layout.dbDir());
    const QString section = QStringLiteral("Version");
    ini.write(section, QStringLiteral("upted"), QStringLiteral("1"));
    ini.write(
        section, QStringLiteral("date"), m_clock.today().toString(QStringLiteral("yyyyMMdd")));
    // The floor below which a signed release is refused as a replay.
    if (!version.isEmpty())
        ini.write(section, QStringLiteral("installed"), version);
}

Installer::Recovery Installer::recover(QString *detail)
{
    QFile file(m_layout.journal());
    if (!durable::exists(m_layout.journal())) {
        // Nothing was in flight: kept files are leftovers of a completed
        // install, unless the live file is missing.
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
            else
                durable::renameSynced(kept, live);
        }
        setDetail(detail, {});
        return Recovery::Clean;
    }
    std::optional<InstallJournal> journal;
    if (file.open(QIODevice::ReadOnly))
        journal = InstallJournal::parse(file.read(64 * 1024));
    file.close();
    if (!journal) {
        // Unreadable journal: undo with what the kept files tell.
        InstallJournal guess;
        guess.hadProgram = true;
        guess.hadDatabase = true;
        journal = guess;
    }
    if (journal->step == InstallJournal::Step::Committed) {
        finish(*journal);
        setDetail(detail, QStringLiteral("completed the install of %1").arg(journal->version));
        return Recovery::Completed;
    }
    if (!rollBack(*journal)) {
        setDetail(detail, QStringLiteral("cannot put the old files back"));
        return Recovery::Failed;
    }
    setDetail(detail, QStringLiteral("undid an unfinished install"));
    return Recovery::RolledBack;
}

void Installer::discardDownloads()
{
    durable::removeSynced(m_layout.archive());
    durable::removeSynced(m_layout.manifest());
    durable::removeSynced(m_layout.signature());
    durable::removeSynced(m_layout.archive() + QStringLiteral(".part"));
    // Only removes the folder when nothing else (a journal) is left in it.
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
