#include "app/ui/chrome.h"

#include "app/ui/colors.h"
#include "app/ui/tpanel.h"

#include <QLineEdit>
#include <QPainterPath>
#include <QPolygon>
#include <QTextEdit>

namespace hs {

QRegion RoundRectRgn(int left, int top, int right, int bottom, int ew, int eh)
{
    if (right <= left || bottom <= top)
        return {};
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), ew / 2.0, eh / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

void SetPnlRgn(QWidget *w)
{
    if (!w)
        return;
    w->setMask(RoundRectRgn(0, 0, w->width(), w->height(), 5, 5));
}

void SetEdtRgn(QWidget *w)
{
    if (!w || (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QTextEdit *>(w)))
        return;
    w->setMask(RoundRectRgn(1, 1, w->width(), w->height(), 6, 6));
}

void SetPnlBtnBgColor(TPanel *pnl, int tag)
{
    if (!pnl)
        return;
    pnl->setColor(tag == 1 ? colors::btnHover : colors::btnRest);
}

void MakeBtnPanel(TPanel *pnl)
{
    SetPnlBtnBgColor(pnl, 0);
    pnl->setCursor(Qt::PointingHandCursor);
    QObject::connect(pnl, &TPanel::mouseEntered, pnl, [pnl] { SetPnlBtnBgColor(pnl, 1); });
    QObject::connect(pnl, &TPanel::mouseLeft, pnl, [pnl] { SetPnlBtnBgColor(pnl, 0); });
}

void FillBackground(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void SetTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

QString CssColor(const QColor &color)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

} // namespace hs
