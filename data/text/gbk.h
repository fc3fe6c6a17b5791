#pragma once

#include <QByteArray>
#include <QString>

namespace hs {

// Text <-> bytes of code page 936 (GBK), through iconv. A character GBK cannot
// hold becomes "?"; bytes that are not valid GBK decode as U+FFFD.
QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

} // namespace hs
