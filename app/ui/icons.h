#pragma once

#include <QColor>
#include <QPixmap>

namespace hs::icons {

// The program's small pictures, drawn rather than shipped.
QPixmap closeCross(int size, const QColor &color);
QPixmap logo(int size);
QPixmap user(int size, const QColor &color);
QPixmap lock(int size, const QColor &color);
QPixmap maximize(int size, const QColor &color);
QPixmap restore(int size, const QColor &color);
QPixmap menu(int size, const QColor &color);
QPixmap clear(int size, const QColor &color);
QPixmap record(int size, const QColor &color);
QPixmap print(int size, const QColor &color);
QPixmap save(int size, const QColor &color);

} // namespace hs::icons
