#pragma once

#include <QString>

namespace hs {

// Pinyin initials: every character above code 128 becomes its upper-case
// initial (or defaultText when neither table knows it); others stay as they are.
QString GetHZPYStr(const QString &text, const QString &defaultText);
QString GetHZPY(QChar ch, const QString &defaultText);

} // namespace hs
