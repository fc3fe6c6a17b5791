#pragma once

#include <QList>
#include <QString>

namespace hs {

// Column widths kept in db/set.ini as "w1,w2,...". Reading: an entry that is
// not a number counts as 0, -1 or anything above 300 becomes 100, entries past
// the grid's column count are dropped; an empty text gives no widths, so the
// grid keeps the widths it was built with.
QList<int> ParseSgCol(const QString &text, int columnCount);
QString JoinSgCol(const QList<int> &widths);

} // namespace hs
