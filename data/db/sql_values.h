#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace hs {

// A moment as bound into statements: "yyyy-MM-dd hh:mm:ss", which both
// backends compare and store as a date-time.
QVariant SqlDateTime(const QDateTime &at);

// A date-time column as text, whether the driver hands back a date-time or the
// stored text.
QString DbDateText(const QVariant &value);

} // namespace hs
