#include "data/backup/backup_rotation.h"

#include "data/db/set_ini.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace hs {

namespace {

int readCount(const SetIni &ini, const QString &key, int fallback)
{
    bool ok = false;
    const int value = ini.read(QStringLiteral("BACKUP"), key).trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 1000 ? value : fallback;
}

} // namespace

BackupRotation readBackupRotation(const QString &dbDir)
{
    const SetIni ini(dbDir);
    BackupRotation r;
    r.daily = readCount(ini, QStringLiteral("Daily"), r.daily);
    r.weekly = readCount(ini, QStringLiteral("Weekly"), r.weekly);
    r.monthly = readCount(ini, QStringLiteral("Monthly"), r.monthly);
    return r;
}

QList<int> backupsToRemove(const QList<QDateTime> &made, const BackupRotation &rotation)
{
    QList<int> order(made.size());
    for (int i = 0; i < made.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return made[a] > made[b]; });

    QSet<int> keep;
    if (!order.isEmpty())
        keep.insert(order.first());
    // Newest first: the first backup met in a period is that period's newest.
    const auto keepPerPeriod = [&](int count, const std::function<qint64(const QDate &)> &period) {
        QSet<qint64> seen;
        for (int i : order) {
            if (seen.size() >= count)
                break;
            const qint64 key = period(made[i].date());
            if (seen.contains(key))
                continue;
            seen.insert(key);
            keep.insert(i);
        }
    };
    keepPerPeriod(rotation.daily, [](const QDate &d) { return d.toJulianDay(); });
    keepPerPeriod(rotation.weekly, [](const QDate &d) {
        int year = 0;
        const int week = d.weekNumber(&year);
        return qint64(year) * 100 + week;
    });
    keepPerPeriod(rotation.monthly, [](const QDate &d) { return qint64(d.year()) * 100 + d.month(); });

    QList<int> remove;
    for (int i = 0; i < made.size(); ++i) {
        if (!keep.contains(i))
            remove.append(i);
    }
    return remove;
}

} // namespace hs
