#pragma once

#include <QString>

namespace hs {

class TDMServer;
struct SqlStatement;

// Runs a change that ends in "RETURNING <column>" and counts the rows it
// changed: -1 when it failed (the data module has shown its message). Used
// where a change must touch exactly one row; *first gets the first row's
// returned value.
int ExecCounted(TDMServer &db, const SqlStatement &stmt, QString *first = nullptr);

// True when the statement's first row exists; *failed when it did not run.
bool RowExists(TDMServer &db, const SqlStatement &stmt, bool *failed);

// Whether a text is exactly 11 ASCII digits (a mobile number, a login name).
bool IsMobileNumber(const QString &text);

} // namespace hs
