#pragma once

#include <QString>

namespace hs {

// The pinyin initials a new or renamed catalogue item is found by. Kept in
// this one place so that it can follow the knowledge's word readings (人参片
// as "RSP") once they are offered; for now the code-page initials.
QString CatalogueInitials(const QString &name);

// The characters of a name before its first "(" (the whole name without one):
// lists are ordered by it, shortest first.
int CatalogueStrLen(const QString &name);

} // namespace hs
