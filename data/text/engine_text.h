#pragma once

#include <QString>

#include <string>

namespace hs {

// The engine keeps its text as UTF-8 std::string; Qt code reads it through this.
inline QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

} // namespace hs
