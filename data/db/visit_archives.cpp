#include "data/db/visit_archives.h"

#include "data/db/dmserver.h"

#include <QRegularExpression>

#include <algorithm>

namespace hs {

bool IsArchiveYear(int year)
{
    return year >= 1000 && year <= 9999;
}

QString VisitTableOf(int year)
{
    Q_ASSERT(year == 0 || IsArchiveYear(year));
    return year == 0 ? QStringLiteral("tcm.his_reg_a")
                     : QStringLiteral("tcm_%1.his_reg_a").arg(year);
}

std::optional<QList<int>> VisitArchiveYears(TDMServer &db)
{
    // SQLite lists the files attached to the clinic connection; PostgreSQL
    // the schemas of the one database.
    const bool postgres = db.settings().backend == InstallSettings::Backend::Postgres;
    const SqlStatement stmt(postgres
            ? "SELECT n.nspname FROM pg_catalog.pg_namespace n "
              "JOIN pg_catalog.pg_class c ON c.relnamespace = n.oid "
              "WHERE c.relname = 'his_reg_a' AND n.nspname LIKE 'tcm!_%' ESCAPE '!'"
            : "SELECT name FROM pragma_database_list WHERE name LIKE 'tcm!_%' ESCAPE '!'");
    QSqlQuery *q = db.GetDB1(stmt);
    if (!q)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^tcm_([0-9]{4})$"));
    QList<int> years;
    while (q->next()) {
        const QRegularExpressionMatch m = pattern.match(q->value(0).toString());
        if (m.hasMatch())
            years.append(m.captured(1).toInt());
    }
    q->finish();
    std::sort(years.begin(), years.end(), std::greater<>());
    return years;
}

} // namespace hs
