#pragma once

#include "data/db/sql_statement.h"

#include <QStringList>

namespace hs {
class TDMServer;
}

namespace hs::test {

// The rows of a query on the clinic data, each row's values joined by "|";
// one row "<query failed>" when it did not run.
QStringList QueryRows(TDMServer &db, const SqlStatement &stmt);

} // namespace hs::test
