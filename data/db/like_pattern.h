#pragma once

#include <QString>

namespace hs {

// Patterns for "LIKE :x ESCAPE '\'" that match typed text literally: a "%",
// "_" or "\" the user typed is escaped, so it stands for itself.

// Values that begin with the text: "李_" finds "李_明", not "李明".
QString LikePrefix(const QString &text);

// Values that contain the text anywhere.
QString LikeContaining(const QString &text);

} // namespace hs
