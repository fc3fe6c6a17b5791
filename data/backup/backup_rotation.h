#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace hs {

// How many backups are kept: the newest of each of the last `daily` days that
// have one, of the last `weekly` weeks and of the last `monthly` months. Kept
// in db/set.ini, section BACKUP (Daily, Weekly, Monthly).
struct BackupRotation
{
    int daily = 7;
    int weekly = 4;
    int monthly = 12;
};

BackupRotation readBackupRotation(const QString &dbDir);

// Of the backups made at `made` (any order), the indexes to remove. The
// newest is always kept.
QList<int> backupsToRemove(const QList<QDateTime> &made, const BackupRotation &rotation);

} // namespace hs
