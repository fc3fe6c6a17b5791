#pragma once

#include "data/backup/sqlite_snapshot.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace hs {

// A short fingerprint of an installation's key text: a backup names the
// installation it came from without revealing anything of the key (a hash
// of the key with this program's own prefix, cut to 16 hex digits).
QString installationFingerprint(const QString &keyText);

// One file inside a backup archive.
struct BackupEntry
{
    QString name; // a plain file name: "tcm.db", "set.ini", "hengsu.dump"
    qint64 size = 0;
    QString sha256; // hex
    QList<TableRows> tables; // database files: every table's rows
};

// manifest.json, the first entry of every backup archive.
struct BackupManifest
{
    static constexpr int kFormat = 1;

    QString installation; // installationFingerprint of the key
    QDateTime created;
    QString programVersion;
    QString backend; // "sqlite" or "postgres"
    QList<BackupEntry> files;

    // Visits in the backup: his_reg_a of tcm and of every year's archive.
    qint64 visits() const;
    qint64 rows() const;
    const BackupEntry *file(const QString &name) const;

    QByteArray toJson() const;
    static bool fromJson(const QByteArray &json, BackupManifest *manifest, QString *error);
};

// Whether a name may be an entry of a backup archive (no folders, no "..").
bool isBackupEntryName(const QString &name);

} // namespace hs
