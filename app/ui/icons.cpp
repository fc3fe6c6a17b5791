#include "app/ui/icons.h"

#include "app/ui/colors.h"

#include <QPainter>
#include <QPainterPath>

namespace hs::icons {

namespace {

QPixmap canvas(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QPen pen(const QColor &color, qreal width)
{
    QPen p(color, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A transparent square drawn by draw(painter, size) with a round-capped pen
// of the given width.
template <typename Draw>
QPixmap stroked(int size, const QColor &color, qreal width, bool smooth, Draw draw)
{
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    if (smooth)
        p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(color, width));
    draw(p, size);
    return pm;
}

} // namespace

QPixmap closeCross(int size, const QColor &color)
{
    return stroked(size, color, qMax(1.5, size / 12.0), true, [](QPainter &p, int size) {
        const qreal m = size * 0.28;
        p.drawLine(QPointF(m, m), QPointF(size - m, size - m));
        p.drawLine(QPointF(size - m, m), QPointF(m, size - m));
    });
}

QPixmap logo(int size)
{
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 152, 82));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setBrush(QColor(46, 44, 46));
    p.drawEllipse(QRectF(size * 0.1, size * 0.1, size * 0.8, size * 0.8));
    QFont f(fonts::song());
    f.setPixelSize(int(size * 0.5));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(196, 152, 82));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("衡"));
    return pm;
}

QPixmap user(int size, const QColor &color)
{
    return stroked(size, color, qMax(1.5, size / 12.0), true, [](QPainter &p, int size) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(size * 0.32, size * 0.12, size * 0.36, size * 0.36));
        QPainterPath body;
        body.moveTo(size * 0.16, size * 0.9);
        body.cubicTo(size * 0.16, size * 0.55, size * 0.84, size * 0.55, size * 0.84, size * 0.9);
        p.drawPath(body);
    });
}

QPixmap lock(int size, const QColor &color)
{
    return stroked(size, color, qMax(1.5, size / 12.0), true, [](QPainter &p, int size) {
        p.drawRoundedRect(QRectF(size * 0.2, size * 0.45, size * 0.6, size * 0.45), 2, 2);
        p.drawArc(QRectF(size * 0.3, size * 0.12, size * 0.4, size * 0.5), 0, 180 * 16);
        p.drawLine(QPointF(size * 0.3, size * 0.37), QPointF(size * 0.3, size * 0.45));
        p.drawLine(QPointF(size * 0.7, size * 0.37), QPointF(size * 0.7, size * 0.45));
    });
}

QPixmap maximize(int size, const QColor &color)
{
    return stroked(size, color, 1.5, false, [](QPainter &p, int size) {
        p.drawRect(QRectF(size * 0.25, size * 0.25, size * 0.5, size * 0.5));
    });
}

QPixmap restore(int size, const QColor &color)
{
    return stroked(size, color, 1.5, false, [](QPainter &p, int size) {
        p.drawRect(QRectF(size * 0.22, size * 0.35, size * 0.42, size * 0.42));
        p.drawLine(QPointF(size * 0.36, size * 0.35), QPointF(size * 0.36, size * 0.22));
        p.drawLine(QPointF(size * 0.36, size * 0.22), QPointF(size * 0.78, size * 0.22));
        p.drawLine(QPointF(size * 0.78, size * 0.22), QPointF(size * 0.78, size * 0.64));
        p.drawLine(QPointF(size * 0.78, size * 0.64), QPointF(size * 0.64, size * 0.64));
    });
}

QPixmap menu(int size, const QColor &color)
{
    return stroked(size, color, qMax(2.0, size / 10.0), true, [](QPainter &p, int size) {
        for (qreal y : { 0.3, 0.5, 0.7 })
            p.drawLine(QPointF(size * 0.22, size * y), QPointF(size * 0.78, size * y));
    });
}

QPixmap clear(int size, const QColor &color)
{
    return stroked(size, color, qMax(1.5, size / 14.0), true, [](QPainter &p, int size) {
        p.drawLine(QPointF(size * 0.2, size * 0.28), QPointF(size * 0.8, size * 0.28));
        p.drawLine(QPointF(size * 0.4, size * 0.28), QPointF(size * 0.42, size * 0.18));
        p.drawLine(QPointF(size * 0.42, size * 0.18), QPointF(size * 0.58, size * 0.18));
        p.drawLine(QPointF(size * 0.58, size * 0.18), QPointF(size * 0.6, size * 0.28));
        QPainterPath bin;
        bin.moveTo(size * 0.27, size * 0.34);
        bin.lineTo(size * 0.32, size * 0.84);
        bin.lineTo(size * 0.68, size * 0.84);
        bin.lineTo(size * 0.73, size * 0.34);
        p.drawPath(bin);
    });
}

QPixmap record(int size, const QColor &color)
{
    return stroked(size, color, qMax(1.5, size / 14.0), true, [](QPainter &p, int size) {
        p.drawRoundedRect(QRectF(size * 0.24, size * 0.14, size * 0.52, size * 0.72), 2, 2);
        for (qreal y : { 0.34, 0.5, 0.66 })
            p.drawLine(QPointF(size * 0.34, size * y), QPointF(size * 0.66, size * y));
    });
}

QPixmap print(int size, const QColor &color)
{
    return stroked(size, color, qMax(1.5, size / 14.0), true, [](QPainter &p, int size) {
        p.drawRect(QRectF(size * 0.3, size * 0.14, size * 0.4, size * 0.22));
        p.drawRoundedRect(QRectF(size * 0.16, size * 0.36, size * 0.68, size * 0.32), 2, 2);
        p.drawRect(QRectF(size * 0.3, size * 0.58, size * 0.4, size * 0.28));
    });
}

QPixmap save(int size, const QColor &color)
{
    return stroked(size, color, qMax(1.5, size / 14.0), true, [](QPainter &p, int size) {
        p.drawRoundedRect(QRectF(size * 0.18, size * 0.18, size * 0.64, size * 0.64), 2, 2);
        p.drawRect(QRectF(size * 0.32, size * 0.18, size * 0.36, size * 0.2));
        p.drawRect(QRectF(size * 0.3, size * 0.52, size * 0.4, size * 0.3));
    });
}

} // namespace hs::icons
