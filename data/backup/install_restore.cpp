#include "data/backup/install_restore.h"

#include "data/backup/backup_archive.h"
#include "data/backup/server_dump.h"
#include "data/backup/sqlite_snapshot.h"
#include "data/log/log_categories.h"
#include "data/db/install_key.h"
#include "data/db/place_db.h"
#include "data/text/cipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace hs {

namespace {

// The database files of the installation and the engine's files beside them.
QStringList currentDatabaseFiles(const QDir &dbDir)
{
    QStringList files;
    for (const QString &name : dbDir.entryList(QDir::Files | QDir::Hidden)) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            continue;
        const QString place = name.left(dot);
        const QString rest = name.mid(dot);
        if (PlaceDb::isValidPlace(place)
            && (rest == u".db" || rest == u".db-journal" || rest == u".db-wal"
                || rest == u".db-shm"))
            files.append(name);
    }
    return files;
}

bool makeOwnerOnlyDir(const QString &path)
{
    return QDir().mkpath(path)
        && QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

RestoreResult restoreInstallation(
    const InstallSettings &settings, const QString &file, const RestoreOptions &options)
{
    RestoreResult r;
    const QDateTime now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    const auto at = [&](RestorePoint p) { return !options.checkpoint || options.checkpoint(p); };
    const QDir dbDir(settings.dbDir());
    QLockFile running(dbDir.filePath(QStringLiteral("hengsu.lock")));
    if (!running.tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString app;
        running.getLockInfo(&pid, &host, &app);
        r.error = QStringLiteral("hengsu is running on this installation (process %1); close it "
                                 "on every desk first")
                      .arg(pid);
        return r;
    }

    // The work folder is a program folder of its own: <work>/db holds the unpacked files.
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString workPath = dbDir.filePath(QStringLiteral(".restore-%1.tmp").arg(stamp));
    QDir(workPath).removeRecursively();
    QDir work(workPath);
    const auto refuse = [&](const QString &why) {
        work.removeRecursively();
        r.error = why;
        qCWarning(lcData) << "restore refused:" << why;
        return r;
    };
    if (!makeOwnerOnlyDir(work.filePath(QStringLiteral("db"))))
        return refuse(QStringLiteral("cannot create the work folder %1").arg(workPath));
    const QDir unpacked(work.filePath(QStringLiteral("db")));

    QString error;
    if (!readBackupArchive(file, &r.manifest, &error, unpacked.path()))
        return refuse(QStringLiteral("%1 is damaged: %2").arg(file, error));
    const bool server = settings.backend == InstallSettings::Backend::Postgres;
    if (r.manifest.backend != (server ? QLatin1String("postgres") : QLatin1String("sqlite")))
        return refuse(server ? QStringLiteral("%1 is a backup of an embedded installation; this "
                                              "installation uses the central server")
                                   .arg(file)
                             : QStringLiteral("%1 is a backup of a central server; restore it "
                                              "with the administrator's installation")
                                   .arg(file));
    if (r.manifest.installation != installationFingerprint(settings.keyText))
        return refuse(QStringLiteral("%1 is a backup of another installation (another key); "
                                     "its data could not be read here")
                          .arg(file));
    if (server) {
        const BackupEntry *dump = r.manifest.file(QStringLiteral("hengsu.dump"));
        if (!dump)
            return refuse(QStringLiteral("%1 holds no database dump").arg(file));
        if (!checkServerDump(unpacked.filePath(dump->name), dump->tables, &error))
            return refuse(QStringLiteral("%1 is damaged: %2").arg(file, error));
        if (!at(RestorePoint::Checked))
            return refuse(QStringLiteral("stopped"));
        if (!restoreServerDump(settings, unpacked.filePath(dump->name), work.path(), dump->tables, &error))
            return refuse(error);
        // The local knowledge file comes back only where it is missing.
        const QString loc = dbDir.filePath(QStringLiteral("loc.db"));
        if (r.manifest.file(QStringLiteral("loc.db")) && !QFileInfo::exists(loc))
            QFile::rename(unpacked.filePath(QStringLiteral("loc.db")), loc);
        work.removeRecursively();
        r.ok = true;
        qCInfo(lcData) << "restored the server dump of" << r.manifest.created << "from" << file;
        return r;
    }
    if (!r.manifest.file(QStringLiteral("tcm.db")))
        return refuse(QStringLiteral("%1 holds no clinic data (tcm.db)").arg(file));
    for (const BackupEntry &entry : r.manifest.files) {
        if (!entry.name.endsWith(u".db"))
            continue;
        QList<TableRows> counts;
        if (!checkSqliteFile(unpacked.filePath(entry.name), &counts, &error))
            return refuse(QStringLiteral("%1 is damaged: %2").arg(file, error));
        if (counts != entry.tables)
            return refuse(QStringLiteral("%1 is damaged: the rows of %2 differ from its manifest")
                              .arg(file, entry.name));
    }
    {
        InstallSettings restored = settings;
        restored.programDir = work.path();
        PlaceDb tcm(restored, QStringLiteral("tcm"));
        if (!tcm.open(PlaceDb::Mode::Existing, &error))
            return refuse(error);
        const KeyMatch match = compareInstallationKey(tcm, Cipher(settings.keyText), &error);
        if (match == KeyMatch::Differs)
            return refuse(QStringLiteral("%1 is a backup of another installation (another key); "
                                         "its data could not be read here")
                              .arg(file));
        if (match == KeyMatch::Failed)
            return refuse(QStringLiteral("%1 is damaged: %2").arg(file, error));
    }
    if (!at(RestorePoint::Checked))
        return refuse(QStringLiteral("stopped"));

    r.asideDir = dbDir.filePath(QStringLiteral("before-restore-%1").arg(stamp));
    if (QFileInfo::exists(r.asideDir) || !makeOwnerOnlyDir(r.asideDir))
        return refuse(QStringLiteral("cannot create %1 for the current files").arg(r.asideDir));
    const QDir aside(r.asideDir);
    QStringList moved;
    QStringList placed;
    const auto putBack = [&]() {
        for (const QString &name : placed)
            QFile::remove(dbDir.filePath(name));
        for (const QString &name : moved)
            QFile::rename(aside.filePath(name), dbDir.filePath(name));
    };
    for (const QString &name : currentDatabaseFiles(dbDir)) {
        if (!QFile::rename(dbDir.filePath(name), aside.filePath(name))) {
            putBack();
            return refuse(QStringLiteral("cannot move db/%1 aside; nothing was changed").arg(name));
        }
        moved.append(name);
    }
    if (!at(RestorePoint::SetAside)) {
        r.error = QStringLiteral("stopped");
        return r;
    }
    for (const BackupEntry &entry : r.manifest.files) {
        const QString target = dbDir.filePath(entry.name);
        if (entry.name == QLatin1String("set.ini") && QFileInfo::exists(target))
            continue;
        if (!QFile::rename(unpacked.filePath(entry.name), target)) {
            putBack();
            return refuse(
                QStringLiteral("cannot put %1 in place; the files before are back").arg(entry.name));
        }
        placed.append(entry.name);
    }
    work.removeRecursively();
    r.ok = true;
    qCInfo(lcData) << "restored the backup of" << r.manifest.created << "from" << file;
    return r;
}

} // namespace hs
