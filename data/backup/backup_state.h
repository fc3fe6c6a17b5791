#pragma once

#include <QDateTime>
#include <QString>

namespace hs {

// What the program shows of its backups: the last good one (when, where) and
// whether the last attempt failed (when, why). Kept in db/set.ini, section
// BACKUP, by every backup, the program's own and hengsu-admin's.
struct BackupState
{
    QDateTime lastGood;
    QString lastFile; // the last good backup
    QDateTime lastFailed; // invalid: the last attempt succeeded
    QString lastError;

    static BackupState read(const QString &dbDir);
    bool recordGood(const QString &dbDir, const QDateTime &when, const QString &file) const;
    bool recordFailed(const QString &dbDir, const QDateTime &when, const QString &error) const;
};

// Whether the program backs up now: no good backup yet, or the last good one
// is from an earlier day than `now`.
bool backupDue(const BackupState &state, const QDateTime &now);

// The warning the main window shows, or empty: the last attempt failed, or
// the last good backup is older than a week (or there is none).
QString backupWarning(const BackupState &state, const QDateTime &now);

// The settings window's line: "最近一次成功备份：<when>，位于 <folder>", or
// "尚无数据备份"; empty for an installation on the central server (no db/tcm.db).
QString backupStatusText(const QString &dbDir);

} // namespace hs
