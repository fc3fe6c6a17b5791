#pragma once

#include "data/backup/backup_manifest.h"

#include <QList>
#include <QString>

namespace hs {

// The compressed backup file: a zip archive whose first entry is
// manifest.json, then the files it names.

struct BackupSource
{
    QString name; // entry name
    QString path; // the file to store
};

// Writes the archive `zipPath` (replaced when it exists), owner-only.
[[nodiscard]] bool writeBackupArchive(const QString &zipPath, const BackupManifest &manifest,
    const QList<BackupSource> &files, QString *error);

// Reads the whole archive: the manifest, then every entry, each checked
// against the manifest by size and SHA-256 (and by the archive's own CRC);
// an entry the manifest does not name, or a named one missing, is a fault.
// With `extractTo`, the entries are written there too (owner-only).
[[nodiscard]] bool readBackupArchive(const QString &zipPath, BackupManifest *manifest,
    QString *error, const QString &extractTo = {});

// The manifest alone (for lists); no check of the files.
[[nodiscard]] bool readBackupManifest(
    const QString &zipPath, BackupManifest *manifest, QString *error);

// Size and SHA-256 (hex) of a file.
[[nodiscard]] bool hashFile(const QString &path, qint64 *size, QString *sha256, QString *error);

} // namespace hs
