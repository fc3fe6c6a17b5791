#pragma once

#include <QColor>
#include <QPixmap>

namespace hs::consult::icons {

// The consultation's small pictures, drawn rather than shipped.
QPixmap plus(int size, const QColor &color);     // follow-up inquiry
QPixmap picture(int size, const QColor &color);  // tongue picture
QPixmap question(int size, const QColor &color); // literature
QPixmap arrow(int size, const QColor &color);    // open a formula
QPixmap warning(int size, const QColor &color);  // precautions

} // namespace hs::consult::icons
