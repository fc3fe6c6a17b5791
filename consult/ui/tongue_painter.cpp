#include "consult/ui/tongue_painter.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>

namespace hs::consult {

namespace {

QColor rgb(unsigned v)
{
    return QColor::fromRgb(static_cast<QRgb>(v));
}

// The tongue's width as a share of its area: a swollen tongue fills the
// mouth, a thin one is clearly narrower than an ordinary one.
qreal widthShare(const TongueLook &look)
{
    return look.swollen ? 1.15 : look.thin ? 0.66 : look.stiff ? 0.74 : 0.9;
}

QPainterPath tongueOutline(const QRectF &r, const TongueLook &look)
{
    // A tongue seen from the front: wide at the root, rounded at the tip; a
    // stiff one is held straight and narrow, its tip short and blunt.
    const qreal squeeze = widthShare(look);
    const qreal w = r.width() * squeeze;
    const qreal x = r.center().x() - w / 2;
    const qreal bottom = look.stiff ? r.top() + r.height() * 0.82 : r.bottom();
    QPainterPath p;
    p.moveTo(x, r.top());
    p.lineTo(x + w, r.top());
    if (look.stiff) {
        p.lineTo(x + w, bottom - w * 0.3);
        p.quadTo(x + w, bottom, x + w / 2, bottom);
        p.quadTo(x, bottom, x, bottom - w * 0.3);
    } else {
        p.cubicTo(x + w + w * 0.04, r.top() + r.height() * 0.55, x + w * 0.82, bottom,
            x + w / 2, bottom);
        p.cubicTo(x + w * 0.18, bottom, x - w * 0.04, r.top() + r.height() * 0.55, x, r.top());
    }
    p.closeSubpath();
    return p;
}

} // namespace

QImage DrawTonguePicture(const TongueLook &look, int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(QColor(0x2A, 0x22, 0x24));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The mouth opening behind the tongue.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5A, 0x24, 0x28));
    p.drawEllipse(QRectF(width * 0.14, height * 0.02, width * 0.72, height * 0.2));

    const QRectF area(width * 0.2, height * 0.1, width * 0.6, height * 0.72);
    p.save();
    p.translate(area.center());
    p.rotate(look.tilt);
    p.translate(-area.center());
    const QPainterPath body = tongueOutline(area, look);
    QColor bodyColour = rgb(look.body);
    if (look.tender)
        bodyColour = bodyColour.lighter(112);
    if (look.coarse)
        bodyColour = bodyColour.darker(118);
    p.setBrush(bodyColour);
    p.drawPath(body);
    if (look.trembling) {
        // Shaking: echoes of the outline on both sides and motion arcs.
        p.setBrush(Qt::NoBrush);
        for (int side : {-1, 1}) {
            p.setPen(QPen(QColor(bodyColour.red(), bodyColour.green(), bodyColour.blue(), 110), 3));
            p.drawPath(body.translated(side * 7, 0));
            p.setPen(QPen(QColor(0xEE, 0xEE, 0xEE, 200), 3));
            for (int k = 0; k < 3; ++k) {
                const QRectF arc(area.center().x() + side * (area.width() * 0.5 + 8 + k * 9) - 14,
                    area.top() + area.height() * 0.45, 28, 60);
                p.drawArc(arc, side < 0 ? 120 * 16 : -60 * 16, 120 * 16);
            }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(bodyColour);
    }
    p.setClipPath(body);
    if (look.coarse) {
        // A tough tongue: wrinkled, coarse grain all over.
        p.setPen(QPen(bodyColour.darker(150), 2));
        QRandomGenerator grain(733);
        for (int i = 0; i < 90; ++i) {
            const QPointF at(area.left() + grain.bounded(area.width()), area.top() + grain.bounded(area.height()));
            p.drawLine(at, at + QPointF(8 + grain.bounded(8.0), grain.bounded(6.0) - 3));
        }
        p.setPen(Qt::NoPen);
    }
    if (look.tender) {
        // A tender tongue: fine and shiny, two broad highlights.
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawEllipse(QRectF(area.left() + area.width() * 0.18, area.top() + area.height() * 0.25,
            area.width() * 0.18, area.height() * 0.4));
        p.drawEllipse(QRectF(area.left() + area.width() * 0.64, area.top() + area.height() * 0.25,
            area.width() * 0.18, area.height() * 0.4));
    }

    if (look.tipRed || look.edgeRed) {
        const QColor red(0xD9, 0x3A, 0x35);
        QPen pen(red, look.edgeRed ? area.width() * 0.09 : area.width() * 0.12);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (look.edgeRed)
            p.drawPath(body);
        if (look.tipRed) {
            p.setPen(Qt::NoPen);
            p.setBrush(red);
            p.drawEllipse(QPointF(area.center().x(), area.bottom()), area.width() * 0.28,
                area.height() * 0.16);
        }
    }
    if (!look.hasCoating) {
        // No coating at all: the surface smooth and shiny as a mirror.
        p.setPen(Qt::NoPen);
        QRadialGradient shine(QPointF(area.center().x(), area.top() + area.height() * 0.4), area.width() * 0.4);
        shine.setColorAt(0, QColor(255, 255, 255, 120));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(shine);
        p.drawEllipse(QRectF(area.center().x() - area.width() * 0.36, area.top() + area.height() * 0.12,
            area.width() * 0.72, area.height() * 0.56));
        p.setBrush(QColor(255, 255, 255, 210));
        p.drawEllipse(QRectF(area.center().x() - area.width() * 0.2, area.top() + area.height() * 0.22,
            area.width() * 0.14, area.height() * 0.05));
    }
    if (look.hasCoating && look.coatingThickness > 0) {
        QColor c = rgb(look.coating);
        // Thick, plain (the colour named alone) and thin coatings each their own:
        // a thin one lets the body show through between its grains, a thick
        // one hides it and covers more of the tongue.
        const bool thick = look.coatingThickness >= 2;
        const bool thinNamed = !thick && look.coatingNamedThin;
        c.setAlpha(thick ? 245 : thinNamed ? 70 : 150);
        const QRectF coat(area.center().x() - area.width() * (thick ? 0.38 : thinNamed ? 0.26 : 0.3), area.top(),
            area.width() * (thick ? 0.76 : thinNamed ? 0.52 : 0.6), area.height() * (thick ? 0.76 : 0.6));
        QRadialGradient g(QPointF(coat.center().x(), coat.top() + coat.height() * 0.35),
            coat.width() * (thick ? 0.8 : 0.65));
        g.setColorAt(0, c);
        if (thick)
            g.setColorAt(0.6, c);
        QColor edge = c;
        edge.setAlpha(0);
        g.setColorAt(1, edge);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(coat);
        QRandomGenerator rng(static_cast<quint32>(look.caption.size() * 7919 + 17));
        // The coating's grains, densest in the middle (a body sign shows its
        // ordinary coating only as a film, so the body is what the eye meets).
        if (!look.impliedCoating) {
            QColor grain = rgb(look.coating);
            grain.setAlpha(thick ? 255 : thinNamed ? 170 : 210);
            p.setBrush(grain);
            const int count = thick ? 420 : thinNamed ? 150 : 230;
            const QPointF mid(coat.center().x(), coat.top() + coat.height() * 0.4);
            for (int i = 0; i < count; ++i) {
                const qreal r = std::sqrt(rng.bounded(1.0)) * 0.5;
                const qreal a = rng.bounded(6.2832);
                const QPointF at(mid.x() + std::cos(a) * r * coat.width(), mid.y() + std::sin(a) * r * coat.height());
                const qreal size = thick ? 2.4 : thinNamed ? 1.5 : 1.8;
                p.drawEllipse(at, size, size);
            }
        }
        if (look.greasy || look.dry) {
            QColor dot = c.darker(look.dry ? 125 : 108);
            dot.setAlpha(look.dry ? 200 : 150);
            p.setBrush(dot);
            for (int i = 0; i < 260; ++i) {
                const QPointF at(coat.left() + rng.bounded(coat.width()),
                    coat.top() + rng.bounded(coat.height()));
                p.drawEllipse(at, look.dry ? 1.2 : 2.6, look.dry ? 1.2 : 2.0);
            }
        }
        if (look.dry) {
            // Dry: the coating split into rough plates.
            p.setPen(QPen(c.darker(160), 1.5));
            for (int i = 0; i < 12; ++i) {
                const QPointF at(coat.left() + rng.bounded(coat.width()), coat.top() + rng.bounded(coat.height()));
                p.drawLine(at, at + QPointF(rng.bounded(24.0) - 12, rng.bounded(24.0) - 12));
            }
            p.setPen(Qt::NoPen);
        }
        if (look.curdy) {
            // Curdy: loose, coarse flakes like bean curd, lying on the surface.
            QColor flake = c.lighter(105);
            flake.setAlpha(245);
            p.setBrush(flake);
            p.setPen(QPen(c.darker(130), 1));
            for (int i = 0; i < 26; ++i) {
                const QPointF at(coat.left() + rng.bounded(coat.width()), coat.top() + rng.bounded(coat.height()));
                p.drawEllipse(at, 7 + rng.bounded(7.0), 5 + rng.bounded(5.0));
            }
            p.setPen(Qt::NoPen);
        }
        if (look.powder) {
            // Powdery: a dry white layer, as if dusted with flour.
            p.setBrush(QColor(255, 255, 255, 235));
            p.drawEllipse(coat.adjusted(coat.width() * 0.05, 0, -coat.width() * 0.05, -coat.height() * 0.05));
            p.setBrush(QColor(0xDD, 0xDD, 0xDD));
            for (int i = 0; i < 400; ++i) {
                const QPointF at(coat.left() + rng.bounded(coat.width()), coat.top() + rng.bounded(coat.height()));
                p.drawEllipse(at, 0.9, 0.9);
            }
        }
        if (look.peeled) {
            // Bare patches: the body shows, redder and shiny where the coating has gone.
            const QColor bare = rgb(look.body).darker(112);
            for (int i = 0; i < 4; ++i) {
                const QPointF at(coat.left() + coat.width() * (0.25 + 0.18 * i),
                    coat.top() + coat.height() * (0.35 + 0.12 * (i % 2)));
                p.setBrush(bare);
                p.drawEllipse(at, coat.width() * 0.12, coat.height() * 0.09);
                p.setBrush(QColor(255, 255, 255, 150));
                p.drawEllipse(at - QPointF(coat.width() * 0.04, coat.height() * 0.03), coat.width() * 0.03,
                    coat.height() * 0.015);
            }
        }
        if (look.slippery || look.moist) {
            QColor gloss(255, 255, 255, look.slippery ? 110 : 90);
            p.setBrush(gloss);
            p.drawEllipse(QRectF(coat.left() + coat.width() * 0.15, coat.top() + coat.height() * 0.15,
                coat.width() * 0.3, coat.height() * 0.18));
        }
        if (look.moist && !look.slippery) {
            // Moist: a soft sheen over the whole tongue and a few small glints.
            p.setBrush(QColor(210, 230, 255, 55));
            p.drawPath(body);
            p.setBrush(QColor(255, 255, 255, 200));
            for (int i = 0; i < 5; ++i)
                p.drawEllipse(QPointF(area.center().x() + (i - 2) * area.width() * 0.13,
                                  area.top() + area.height() * (0.58 + 0.05 * (i % 2))),
                    3.0, 2.0);
        }
        if (look.slippery) {
            // Slippery: wet through, drops running to the tip.
            p.setBrush(QColor(220, 235, 255, 170));
            for (int i = 0; i < 9; ++i) {
                const QPointF at(area.center().x() + (i - 4) * area.width() * 0.08,
                    area.top() + area.height() * (0.62 + 0.04 * (i % 3)));
                p.drawEllipse(at, 4.0, 6.5);
            }
        }
    }
    if (look.cracks) {
        p.setPen(QPen(rgb(look.body).darker(170), 2.5));
        p.setBrush(Qt::NoBrush);
        const qreal cx = area.center().x();
        p.drawLine(QPointF(cx, area.top() + area.height() * 0.15), QPointF(cx, area.top() + area.height() * 0.75));
        for (int i = 0; i < 4; ++i) {
            const qreal y = area.top() + area.height() * (0.25 + 0.12 * i);
            p.drawLine(QPointF(cx, y), QPointF(cx - area.width() * 0.15, y + 14));
            p.drawLine(QPointF(cx, y + 6), QPointF(cx + area.width() * 0.14, y + 20));
        }
    }
    if (look.spots) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4A, 0x1E, 0x3A));
        QRandomGenerator rng(4242);
        for (int i = 0; i < 14; ++i) {
            const bool left = i % 2 == 0;
            const QPointF at(area.center().x() + (left ? -1 : 1) * area.width() * (0.22 + rng.bounded(0.16)),
                area.top() + area.height() * (0.3 + rng.bounded(0.5)));
            p.drawEllipse(at, 4.5, 4.5);
        }
    }
    if (look.prickles) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xB0, 0x1E, 0x24));
        QRandomGenerator rng(99);
        for (int i = 0; i < 40; ++i) {
            const QPointF at(area.center().x() + (rng.bounded(1.0) - 0.5) * area.width() * 0.5,
                area.top() + area.height() * (0.55 + rng.bounded(0.4)));
            p.drawEllipse(at, 2.0, 2.0);
        }
    }
    if (look.veins) {
        p.setPen(QPen(QColor(0x4B, 0x2A, 0x6E), 5));
        p.setBrush(Qt::NoBrush);
        const qreal cx = area.center().x();
        QPainterPath v1, v2;
        v1.moveTo(cx - 25, area.top() + 20);
        v1.cubicTo(cx - 45, area.top() + 100, cx - 10, area.top() + 150, cx - 30, area.top() + 230);
        v2.moveTo(cx + 25, area.top() + 20);
        v2.cubicTo(cx + 45, area.top() + 100, cx + 10, area.top() + 150, cx + 30, area.top() + 230);
        p.drawPath(v1);
        p.drawPath(v2);
    }
    p.setClipping(false);
    if (look.toothMarks) {
        // Scalloped edges: bites of the background colour along both sides.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2A, 0x22, 0x24));
        const qreal squeeze = widthShare(look);
        const qreal half = area.width() * squeeze / 2;
        for (int i = 0; i < 5; ++i) {
            const qreal y = area.top() + area.height() * (0.18 + 0.13 * i);
            const qreal inset = half * (1.0 - 0.05 * i * i / 4.0);
            p.drawEllipse(QPointF(area.center().x() - inset - 2, y), 9, 11);
            p.drawEllipse(QPointF(area.center().x() + inset + 2, y), 9, 11);
        }
    }
    p.restore();
    // The upper lip over the root of the tongue.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB8, 0x6A, 0x66));
    p.drawRoundedRect(QRectF(width * 0.1, height * 0.0, width * 0.8, height * 0.13), 40, 40);
    p.setPen(QColor(0xEE, 0xEE, 0xEE));
    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(26);
    p.setFont(f);
    p.drawText(QRectF(0, height * 0.86, width, height * 0.12), Qt::AlignCenter, look.caption);
    return img;
}

QString TonguePictureDir(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("image/tongue"));
}

QString TonguePicturePath(const QString &programDir, const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\'))
        || n.contains(QStringLiteral("..")) || n.startsWith(QLatin1Char('.')))
        return {};
    for (const QChar c : n) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char(':'))
            return {};
    }
    return QDir(TonguePictureDir(programDir)).filePath(n + QStringLiteral(".jpg"));
}

TonguePictureRun WriteTonguePictures(const QString &programDir, const QStringList &names, bool replace)
{
    TonguePictureRun run;
    const QString dir = TonguePictureDir(programDir);
    if (!QDir().mkpath(dir)) {
        for (const QString &n : names)
            run.failed << n + QStringLiteral(": 无法创建文件夹 ") + dir;
        return run;
    }
    for (const QString &name : names) {
        const QString path = TonguePicturePath(programDir, name);
        if (path.isEmpty()) {
            run.failed << name + QStringLiteral(": 名称不能作为文件名");
            continue;
        }
        if (!replace && QFileInfo::exists(path))
            continue;
        const QImage img = DrawTonguePicture(ReadTongueLook(name.trimmed()));
        if (img.save(path, "JPG", 90))
            run.written << path;
        else
            run.failed << name + QStringLiteral(": 无法写入 ") + path;
    }
    return run;
}

} // namespace hs::consult
