#include "admin/core/rights.h"

#include "admin/core/admin_log.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"

#include <QSqlQuery>

namespace hs {


const QStringList &RightCaptions()
{
    static const QStringList captions{
        QStringLiteral("诊疗/理疗"), QStringLiteral("药房管理"), QStringLiteral("收费"),
        QStringLiteral("理疗"),     QString::fromUtf16(kRightPrice), QString::fromUtf16(kRightDailyReport),
        QString::fromUtf16(kRightStaff), QString::fromUtf16(kRightYearReport)};
    return captions;
}

QList<RightFlag> ParsePower(const QString &power)
{
    QList<RightFlag> flags;
    const QStringList parts = power.split(u',', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype colon = part.indexOf(u':');
        if (colon <= 0)
            continue;
        flags.append({part.left(colon), part.endsWith(u'1')});
    }
    return flags;
}

QString PowerText(const QList<RightFlag> &flags)
{
    QStringList parts;
    for (const RightFlag &f : flags)
        parts.append(f.caption + (f.on ? QStringLiteral(":1") : QStringLiteral(":0")));
    return parts.join(u',');
}

bool GetUserRights(TDMServer &db, const QString &shopId, const QString &userId, UserRights *out)
{
    SqlStatement stmt(QStringLiteral(
        "SELECT power, type FROM tcm.[user] WHERE id = :id AND shopId = :shopId"));
    stmt.bind(QStringLiteral(":id"), idValue(userId))
        .bind(QStringLiteral(":shopId"), idValue(shopId));
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return false;
    if (!q->next()) {
        qCWarning(lcAdmin) << "no account" << userId << "in clinic" << shopId << "for a rights check";
        return false;
    }
    *out = {};
    out->owner = q->value(1).toInt() == 1;
    for (const RightFlag &f : ParsePower(q->value(0).toString())) {
        if (f.on)
            out->granted.append(f.caption);
    }
    q->finish();
    return true;
}

QString ChkRight(TDMServer &db, const QString &shopId, const QString &userId,
                 const QString &caption)
{
    UserRights rights;
    if (GetUserRights(db, shopId, userId, &rights) && rights.has(caption))
        return {};
    return QStringLiteral("没有%1权限").arg(caption);
}

} // namespace hs
