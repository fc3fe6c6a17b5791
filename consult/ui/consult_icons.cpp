#include "consult/ui/consult_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace hs::consult::icons {

namespace {

template <typename Draw> QPixmap drawn(int size, const QColor &color, Draw draw)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, qMax(1.5, size / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    draw(p, static_cast<qreal>(size));
    return pm;
}

} // namespace

QPixmap plus(int size, const QColor &color)
{
    return drawn(size, color, [](QPainter &p, qreal s) {
        p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
        p.drawLine(QPointF(s / 2, s * 0.28), QPointF(s / 2, s * 0.72));
        p.drawLine(QPointF(s * 0.28, s / 2), QPointF(s * 0.72, s / 2));
    });
}

QPixmap picture(int size, const QColor &color)
{
    return drawn(size, color, [](QPainter &p, qreal s) {
        p.drawRoundedRect(QRectF(1, s * 0.18, s - 2, s * 0.64), 2, 2);
        QPainterPath hill;
        hill.moveTo(s * 0.15, s * 0.72);
        hill.lineTo(s * 0.42, s * 0.42);
        hill.lineTo(s * 0.62, s * 0.62);
        hill.lineTo(s * 0.85, s * 0.72);
        p.drawPath(hill);
        p.drawEllipse(QPointF(s * 0.7, s * 0.36), s * 0.06, s * 0.06);
    });
}

QPixmap question(int size, const QColor &color)
{
    return drawn(size, color, [](QPainter &p, qreal s) {
        p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
        QFont f = p.font();
        f.setPixelSize(static_cast<int>(s * 0.7));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
    });
}

QPixmap arrow(int size, const QColor &color)
{
    return drawn(size, color, [](QPainter &p, qreal s) {
        p.drawLine(QPointF(s * 0.35, s * 0.2), QPointF(s * 0.68, s * 0.5));
        p.drawLine(QPointF(s * 0.68, s * 0.5), QPointF(s * 0.35, s * 0.8));
    });
}

QPixmap warning(int size, const QColor &color)
{
    return drawn(size, color, [](QPainter &p, qreal s) {
        QPolygonF tri;
        tri << QPointF(s / 2, 1.5) << QPointF(s - 1.5, s - 2) << QPointF(1.5, s - 2);
        p.drawPolygon(tri);
        p.drawLine(QPointF(s / 2, s * 0.38), QPointF(s / 2, s * 0.62));
        p.drawPoint(QPointF(s / 2, s * 0.76));
    });
}

} // namespace hs::consult::icons
