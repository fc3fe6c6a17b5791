#include "data/backup/backup_state.h"

#include "data/db/set_ini.h"

#include <QDir>
#include <QFileInfo>

namespace hs {

namespace {

const QString kSection = QStringLiteral("BACKUP");

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.left(400);
}

} // namespace

BackupState BackupState::read(const QString &dbDir)
{
    const SetIni ini(dbDir);
    BackupState s;
    s.lastGood = QDateTime::fromString(ini.read(kSection, QStringLiteral("LastGood")), Qt::ISODate);
    s.lastFile = ini.read(kSection, QStringLiteral("LastFile"));
    s.lastFailed
        = QDateTime::fromString(ini.read(kSection, QStringLiteral("LastFailed")), Qt::ISODate);
    s.lastError = ini.read(kSection, QStringLiteral("LastError"));
    return s;
}

bool BackupState::recordGood(const QString &dbDir, const QDateTime &when, const QString &file) const
{
    const SetIni ini(dbDir);
    return ini.write(kSection, QStringLiteral("LastGood"), when.toString(Qt::ISODate))
        && ini.write(kSection, QStringLiteral("LastFile"), oneLine(file))
        && ini.write(kSection, QStringLiteral("LastFailed"), QString())
        && ini.write(kSection, QStringLiteral("LastError"), QString());
}

bool BackupState::recordFailed(
    const QString &dbDir, const QDateTime &when, const QString &error) const
{
    const SetIni ini(dbDir);
    return ini.write(kSection, QStringLiteral("LastFailed"), when.toString(Qt::ISODate))
        && ini.write(kSection, QStringLiteral("LastError"), oneLine(error));
}

bool backupDue(const BackupState &state, const QDateTime &now)
{
    return !state.lastGood.isValid() || state.lastGood.date() < now.date();
}

QString backupWarning(const BackupState &state, const QDateTime &now)
{
    if (state.lastFailed.isValid())
        return QStringLiteral("上次自动备份失败：%1").arg(state.lastError);
    if (!state.lastGood.isValid())
        return QStringLiteral("尚无数据备份");
    if (state.lastGood.daysTo(now) > 7)
        return QStringLiteral("最近一次数据备份已超过一周（%1）")
            .arg(state.lastGood.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return {};
}

QString backupStatusText(const QString &dbDir)
{
    if (!QFileInfo::exists(QDir(dbDir).filePath(QStringLiteral("tcm.db"))))
        return {};
    const BackupState state = BackupState::read(dbDir);
    if (!state.lastGood.isValid())
        return QStringLiteral("尚无数据备份");
    return QStringLiteral("最近一次成功备份：%1，位于 %2")
        .arg(state.lastGood.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            QDir::toNativeSeparators(QFileInfo(state.lastFile).absolutePath()));
}

} // namespace hs
