#pragma once

#include "data/backup/backup_manifest.h"
#include "data/backup/backup_rotation.h"
#include "data/db/install_settings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hs {

// The points of a backup a test can stop it at (the seam for kill tests).
enum class BackupPoint {
    FileCopied, // one database file copied and checked in the work folder
    ArchiveWritten, // the compressed archive is written in the work folder
    ArchiveChecked, // ... and read back and checked
    Published, // renamed to its name in the backup folder: it counts from here
    Rotated, // older backups past the rotation removed
};

struct BackupOptions
{
    QString toDir; // empty: backup/ beside the program
    QDateTime now; // invalid: the current time
    std::optional<BackupRotation> rotation; // none: db/set.ini's
    // Called at each point; returning false stops the backup there.
    std::function<bool(BackupPoint)> checkpoint;
    std::function<void(const QString &)> progress; // one line per step
};

struct BackupResult
{
    bool ok = false;
    QString error;
    QString file; // the new backup
    qint64 size = 0; // its bytes
    qint64 sourceBytes = 0; // the database files' bytes
    qint64 milliseconds = 0;
    BackupManifest manifest;
    QStringList removed; // backups the rotation removed
};

// Backs up every database file of an embedded installation while the program
// may be running: each file copied consistently and checked (integrity, row
// counts), set.ini beside them, all compressed into one owner-only archive
// with a manifest naming the installation (a fingerprint of its key), the
// date and the counts. The archive is written and read back in a work folder
// (".hengsu-*.tmp") and only then renamed to hengsu-<date>-<time>.zip, so a
// backup stopped at any point leaves no file that counts and the earlier
// backups as they were. Then the rotation removes what it no longer keeps.
// The outcome is recorded for the program (see backup_state.h).
BackupResult backupInstallation(const InstallSettings &settings, const BackupOptions &options);

// backup/ beside the program.
QString defaultBackupDir(const QString &programDir);

struct BackupListEntry
{
    QString path;
    QDateTime made;
};

// The backups of a folder that count (finished archives by their names),
// oldest first.
QList<BackupListEntry> listBackups(const QString &dir);

// Whether a file name is that of a finished backup; `made` gets its time.
bool parseBackupFileName(const QString &fileName, QDateTime *made);

} // namespace hs
