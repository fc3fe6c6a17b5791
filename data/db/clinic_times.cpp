#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/db/visit_archives.h"

namespace hs {

QString GetClinicTimes(TDMServer &db, const QString &shopId, const QString &patId)
{
    // A patient's count goes on across New Year: the earlier visits may have
    // moved into the archives of their years.
    QList<int> tables { 0 };
    if (const auto years = VisitArchiveYears(db))
        tables.append(*years);
    QStringList parts;
    SqlStatement stmt;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        parts.append(QStringLiteral("SELECT MAX(clinicTimes) AS times FROM %1 "
                                    "WHERE shopId = :shopId%2 AND patId = :patId%2")
                         .arg(VisitTableOf(tables.at(i)))
                         .arg(i));
        stmt.bind(QStringLiteral(":shopId%1").arg(i), idValue(shopId));
        stmt.bind(QStringLiteral(":patId%1").arg(i), idValue(patId));
    }
    stmt.text = QStringLiteral("SELECT MAX(times) FROM (%1) t")
                    .arg(parts.join(QStringLiteral(" UNION ALL ")));
    QSqlQuery *q = db.GetDB1(stmt);
    if (!q || !q->next())
        return QStringLiteral("1");
    const QVariant value = q->value(0);
    q->finish();
    bool ok = false;
    const qlonglong times = value.toString().trimmed().toLongLong(&ok);
    return ok ? QString::number(times + 1) : QStringLiteral("1");
}

} // namespace hs
