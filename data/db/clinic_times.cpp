#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"

namespace hs {

QString GetClinicTimes(TDMServer &db, const QString &shopId, const QString &patId)
{
    SqlStatement stmt("SELECT MAX(clinicTimes) AS times FROM tcm.his_reg_a "
                      "WHERE shopId = :shopId AND patId = :patId");
    stmt.bind(QStringLiteral("shopId"), idValue(shopId));
    stmt.bind(QStringLiteral("patId"), idValue(patId));
    QSqlQuery *q = db.GetDB1(stmt);
    if (!q || !q->next())
        return QStringLiteral("1");
    const QVariant value = q->value(0);
    bool ok = false;
    const qlonglong times = value.toString().trimmed().toLongLong(&ok);
    return ok ? QString::number(times + 1) : QStringLiteral("1");
}

} // namespace hs
