#include "admin/core/admin_sql.h"

#include "data/db/dmserver.h"

#include <QSqlQuery>

namespace hs {

int ExecCounted(TDMServer &db, const SqlStatement &stmt, QString *first)
{
    QSqlQuery *q = db.GetDBChange(stmt);
    if (!q)
        return -1;
    int rows = 0;
    while (q->next()) {
        if (rows == 0 && first)
            *first = q->value(0).toString();
        ++rows;
    }
    q->finish();
    return rows;
}

bool RowExists(TDMServer &db, const SqlStatement &stmt, bool *failed)
{
    QSqlQuery *q = db.GetDB(stmt, true);
    *failed = q == nullptr;
    if (!q)
        return false;
    const bool found = q->next();
    q->finish();
    return found;
}

bool IsMobileNumber(const QString &text)
{
    if (text.size() != 11)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace hs
