#pragma once

#include <QString>
#include <QVariant>

namespace hs {

// Amounts in hundredths of a yuan, read from the stored decimal text and never
// through floating point; shown as whole yuan, halves away from zero.
qint64 CentsOf(const QVariant &stored);
QString WholeYuanText(qint64 cents);

} // namespace hs
