#pragma once

#include "data/backup/backup_manifest.h"
#include "data/db/install_settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace hs {

// The points of a restore a test can stop it at.
enum class RestorePoint {
    Checked, // the backup is read, checked and unpacked in a work folder
    SetAside, // the current files are in db/before-restore-<time>/
};

struct RestoreOptions
{
    QDateTime now; // invalid: the current time (names the folder of the files set aside)
    std::function<bool(RestorePoint)> checkpoint;
};

struct RestoreResult
{
    bool ok = false;
    QString error;
    BackupManifest manifest; // of the restored backup
    QString asideDir; // where the files before the restore are kept
};

// Puts a backup of this installation back in place of its database files.
// Refused, with nothing changed, while hengsu runs on the installation
// (db/hengsu.lock, held for the whole restore so it cannot start meanwhile),
// when the file is damaged (every file checked against the manifest, by the
// engine's integrity check and the row counts), or when it belongs to
// another installation (another key: the manifest's fingerprint and the key
// check stored in the backed-up clinic data). The current files are moved to
// db/before-restore-<time>/ first. set.ini is taken from the backup only
// when the installation has none. On the central server (the administrator's
// installation) the backup's dump goes into the database of the settings,
// which must be empty (see server_dump.h); nothing is set aside there.
RestoreResult restoreInstallation(
    const InstallSettings &settings, const QString &file, const RestoreOptions &options);

} // namespace hs
