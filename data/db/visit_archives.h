#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace hs {

class TDMServer;

// Earlier years' visits live in archives tcm_<year> (an attached file
// db/tcm_<year>.db, or a schema of the central database), each with a table
// his_reg_a laid out as tcm.his_reg_a.

// Whether a number can name an archive (four digits).
bool IsArchiveYear(int year);

// "tcm.his_reg_a" for year 0 (the live table), else "tcm_<year>.his_reg_a".
// The year must pass IsArchiveYear: the name goes into statement text.
QString VisitTableOf(int year);

// The archive years the clinic connection reaches now, newest first; no value
// when the query failed (its message has been shown).
std::optional<QList<int>> VisitArchiveYears(TDMServer &db);

} // namespace hs
