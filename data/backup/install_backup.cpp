#include "data/backup/install_backup.h"

#include "data/backup/backup_archive.h"
#include "data/backup/backup_state.h"
#include "data/backup/server_dump.h"
#include "data/backup/sqlite_snapshot.h"
#include "data/log/log_categories.h"
#include "data/db/program_version.h"
#include "data/schema/installation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

namespace hs {

namespace {

const QString kPrefix = QStringLiteral("hengsu-");
const QString kWorkPrefix = QStringLiteral(".hengsu-");
const QString kLockName = QStringLiteral(".hengsu-backup.lock");

// Writes a file's (or folder's) data to the disk before it counts.
bool syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool makeOwnerOnlyDir(const QString &path, QString *error)
{
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!QFile::setPermissions(path,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("cannot make the folder %1 owner-only")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

QString uniqueName(const QDir &dir, const QDateTime &now)
{
    const QString stem = kPrefix + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem + QStringLiteral(".zip");
    for (int n = 2; dir.exists(name) || dir.exists(kWorkPrefix + name.mid(kPrefix.size()) + QStringLiteral(".tmp"));
         ++n)
        name = QStringLiteral("%1-%2.zip").arg(stem).arg(n);
    return name;
}

// Work folders of backups that were stopped (killed, power cut): never counted.
void removeStoppedWork(const QDir &dir)
{
    const QStringList stale
        = dir.entryList({ kWorkPrefix + QStringLiteral("*.tmp") }, QDir::Dirs | QDir::Hidden);
    for (const QString &name : stale)
        QDir(dir.filePath(name)).removeRecursively();
}

} // namespace

QString defaultBackupDir(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("backup"));
}

bool parseBackupFileName(const QString &fileName, QDateTime *made)
{
    static const QRegularExpression re(
        QStringLiteral("^hengsu-([0-9]{8}-[0-9]{6})(-[0-9]+)?\\.zip$"));
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return false;
    const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    if (!t.isValid())
        return false;
    if (made)
        *made = t;
    return true;
}

QList<BackupListEntry> listBackups(const QString &dir)
{
    QList<BackupListEntry> list;
    const QDir d(dir);
    for (const QString &name : d.entryList({ kPrefix + QStringLiteral("*.zip") }, QDir::Files,
             QDir::Name)) {
        QDateTime made;
        if (parseBackupFileName(name, &made))
            list.append({ d.filePath(name), made });
    }
    std::stable_sort(list.begin(), list.end(),
        [](const BackupListEntry &a, const BackupListEntry &b) { return a.made < b.made; });
    return list;
}

BackupResult backupInstallation(const InstallSettings &settings, const BackupOptions &options)
{
    BackupResult r;
    QElapsedTimer timer;
    timer.start();
    const QDateTime now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    const auto at = [&](BackupPoint p) { return !options.checkpoint || options.checkpoint(p); };
    const auto say = [&](const QString &line) {
        if (options.progress)
            options.progress(line);
    };
    const auto finish = [&](BackupResult &result) -> BackupResult {
        result.milliseconds = timer.elapsed();
        const BackupState state;
        if (result.ok) {
            if (!state.recordGood(settings.dbDir(), now, result.file))
                qCWarning(lcData) << "the backup" << result.file << "was made, but db/set.ini "
                                                                    "could not note it";
        } else {
            qCWarning(lcData) << "backup failed:" << result.error;
            if (result.error != QLatin1String("stopped"))
                (void)state.recordFailed(settings.dbDir(), now, result.error);
        }
        return result;
    };

    const bool server = settings.backend == InstallSettings::Backend::Postgres;
    const QString dirPath = QFileInfo(options.toDir.isEmpty() ? defaultBackupDir(settings.programDir)
                                                              : options.toDir)
                                .absoluteFilePath();
    if (!makeOwnerOnlyDir(dirPath, &r.error))
        return finish(r);
    const QDir dir(dirPath);
    // One backup at a time per folder (the program's own and hengsu-admin's).
    QLockFile lock(dir.filePath(kLockName));
    if (!lock.tryLock(0)) {
        r.error = QStringLiteral("another backup is being written to %1")
                      .arg(QDir::toNativeSeparators(dirPath));
        return finish(r);
    }
    removeStoppedWork(dir);

    // On the central server the local file is the only database file here.
    QStringList places { QStringLiteral("loc") };
    if (!server && !existingPlaces(settings, &places, &r.error))
        return finish(r);
    if (!server && !places.contains(QLatin1String("tcm"))) {
        r.error = QStringLiteral("no installation data in %1")
                      .arg(QDir::toNativeSeparators(settings.dbDir()));
        return finish(r);
    }

    const QString name = uniqueName(dir, now);
    const QString workPath = dir.filePath(kWorkPrefix + name.mid(kPrefix.size()) + QStringLiteral(".tmp"));
    if (!makeOwnerOnlyDir(workPath, &r.error))
        return finish(r);
    QDir work(workPath);
    const auto stop = [&](const QString &why) -> BackupResult {
        work.removeRecursively();
        r.ok = false;
        r.error = why;
        return finish(r);
    };

    BackupManifest manifest;
    manifest.installation = installationFingerprint(settings.keyText);
    manifest.created = now;
    manifest.programVersion = programVersion();
    manifest.backend = server ? QStringLiteral("postgres") : QStringLiteral("sqlite");
    QList<BackupSource> sources;
    const QDir dbDir(settings.dbDir());
    for (const QString &place : places) {
        const QString file = place + QStringLiteral(".db");
        if (server && !QFileInfo::exists(dbDir.filePath(file)))
            continue;
        BackupEntry entry;
        entry.name = file;
        QString error;
        say(QStringLiteral("copying %1").arg(file));
        r.sourceBytes += QFileInfo(dbDir.filePath(file)).size();
        if (!snapshotSqliteFile(dbDir.filePath(file), work.filePath(file), &entry.tables, &error)
            || !hashFile(work.filePath(file), &entry.size, &entry.sha256, &error))
            return stop(error);
        manifest.files.append(entry);
        sources.append({ file, work.filePath(file) });
        if (!at(BackupPoint::FileCopied))
            return stop(QStringLiteral("stopped"));
    }
    if (server) {
        BackupEntry entry;
        entry.name = QStringLiteral("hengsu.dump");
        const QString dumpPath = work.filePath(entry.name);
        ServerDump dump;
        QString error;
        say(QStringLiteral("dumping the database %1 of %2").arg(settings.database, settings.host));
        if (!dumpServerDatabase(settings, dumpPath, workPath, &dump, &error)
            || !checkServerDump(dumpPath, dump.tables, &error)
            || !hashFile(dumpPath, &entry.size, &entry.sha256, &error))
            return stop(error);
        entry.tables = dump.tables;
        r.sourceBytes += entry.size;
        manifest.files.append(entry);
        sources.append({ entry.name, dumpPath });
        if (!at(BackupPoint::FileCopied))
            return stop(QStringLiteral("stopped"));
    }
    // The shared settings (column widths, paper, rotation); not hengsu.conf,
    // which holds the key and the server password.
    if (QFileInfo::exists(dbDir.filePath(QStringLiteral("set.ini")))) {
        BackupEntry entry;
        entry.name = QStringLiteral("set.ini");
        QString error;
        if (!QFile::copy(dbDir.filePath(entry.name), work.filePath(entry.name))
            || !hashFile(work.filePath(entry.name), &entry.size, &entry.sha256, &error))
            return stop(error.isEmpty() ? QStringLiteral("cannot copy db/set.ini") : error);
        manifest.files.append(entry);
        sources.append({ entry.name, work.filePath(entry.name) });
    }

    say(QStringLiteral("compressing"));
    const QString zipPath = work.filePath(name);
    QString error;
    if (!writeBackupArchive(zipPath, manifest, sources, &error))
        return stop(error);
    if (!at(BackupPoint::ArchiveWritten))
        return stop(QStringLiteral("stopped"));
    say(QStringLiteral("checking"));
    BackupManifest readBack;
    if (!readBackupArchive(zipPath, &readBack, &error))
        return stop(QStringLiteral("the written backup does not read back: %1").arg(error));
    if (readBack.toJson() != manifest.toJson())
        return stop(QStringLiteral("the written backup's manifest differs"));
    if (!at(BackupPoint::ArchiveChecked))
        return stop(QStringLiteral("stopped"));

    r.file = dir.filePath(name);
    if (!syncPath(zipPath) || !QFile::rename(zipPath, r.file))
        return stop(QStringLiteral("cannot move the backup to %1")
                        .arg(QDir::toNativeSeparators(r.file)));
    syncPath(dirPath);
    r.size = QFileInfo(r.file).size();
    r.manifest = manifest;
    r.ok = true;
    work.removeRecursively();
    if (!at(BackupPoint::Published)) {
        r.error = QStringLiteral("stopped");
        return finish(r);
    }

    const QList<BackupListEntry> all = listBackups(dirPath);
    QList<QDateTime> made;
    for (const BackupListEntry &b : all)
        made.append(b.made);
    const BackupRotation rotation
        = options.rotation ? *options.rotation : readBackupRotation(settings.dbDir());
    for (int i : backupsToRemove(made, rotation)) {
        if (all[i].path == r.file)
            continue;
        if (QFile::remove(all[i].path))
            r.removed.append(all[i].path);
        else
            qCWarning(lcData) << "the rotation could not remove" << all[i].path;
    }
    at(BackupPoint::Rotated);
    return finish(r);
}

} // namespace hs
