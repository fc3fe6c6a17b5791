#include "app/ui/chrome.h"

#include "app/ui/colors.h"
#include "app/ui/dark_sheet.h"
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

QString DarkWidgetSheet()
{
    const QString region = CssColor(colors::region);
    const QString dialog = CssColor(colors::dialog);
    const QString box = CssColor(colors::patBox);
    const QString text = CssColor(colors::text);
    const QString dim = CssColor(colors::dimText);
    const QString hover = CssColor(colors::btnHover);
    const QString rest = CssColor(colors::btnRest);
    const QString mark = CssColor(colors::highlight);
    return QStringLiteral(
        "QListWidget, QTreeWidget, QTableWidget, QTableView, QTextEdit, QPlainTextEdit {"
        " background: %1; color: %4; border: 1px solid %3; gridline-color: %3;"
        " selection-background-color: %6; selection-color: %4; }"
        "QListWidget::item:hover, QTreeWidget::item:hover { background: %6; }"
        "QHeaderView { background: %2; border: none; }"
        "QHeaderView::section { background: %2; color: %4; border: none;"
        " border-right: 1px solid %3; padding: 4px; }"
        "QTableCornerButton::section { background: %2; border: none; }"
        "QLineEdit, QComboBox, QSpinBox { background: %3; color: %4; border: none;"
        " border-radius: 3px; padding: 2px 4px; }"
        "QComboBox QAbstractItemView { background: %2; color: %4;"
        " selection-background-color: %6; }"
        "QMenu { background: %2; color: %4; border: 1px solid %3; }"
        "QMenu::item { padding: 5px 24px; }"
        "QMenu::item:selected { background: %6; color: %8; }"
        "QMessageBox, QDialog { background: %2; }"
        "QMessageBox QLabel, QDialog QLabel, QCheckBox { color: %4; }"
        "QPushButton { background: %7; color: %4; border: none; border-radius: 4px;"
        " padding: 5px 16px; min-width: 64px; }"
        "QPushButton:hover, QPushButton:focus { background: %6; }"
        "QScrollBar:vertical { background: %2; width: 8px; margin: 0; }"
        "QScrollBar:horizontal { background: %2; height: 8px; margin: 0; }"
        "QScrollBar::handle { background: %7; border-radius: 4px; min-height: 24px; min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QToolTip { background: %2; color: %4; border: 1px solid %5; }")
        .arg(region, dialog, box, text, dim, hover, rest, mark);
}

} // namespace hs
