#include "tests/support/query_rows.h"

#include "data/db/dmserver.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace hs::test {

QStringList QueryRows(TDMServer &db, const SqlStatement &stmt)
{
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return { QStringLiteral("<query failed>") };
    QStringList out;
    while (q->next()) {
        QStringList values;
        for (int i = 0; i < q->record().count(); ++i)
            values.append(q->value(i).toString());
        out.append(values.join(QLatin1Char('|')));
    }
    q->finish();
    return out;
}

} // namespace hs::test
