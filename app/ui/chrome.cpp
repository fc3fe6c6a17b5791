#include "app/ui/chrome.h"

#include "app/ui/colors.h"
#include "app/ui/dark_sheet.h"
#include "app/ui/tpanel.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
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

QString DarkMenuStyle()
{
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; }"
                          "QMenu::item { padding: 6px 28px 6px 20px; }"
                          "QMenu::item:selected { background: %4; color: %5; }"
                          "QMenu::item:disabled { color: %6; }"
                          "QMenu::separator { height: 1px; background: %3; margin: 3px 8px; }")
        .arg(CssColor(colors::dialog), CssColor(colors::text), CssColor(colors::patBox),
             CssColor(colors::btnHover), CssColor(colors::highlight), CssColor(colors::dimText));
}

void SetDarkLook(QDateEdit *dp)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    dp->setLocale(chinese);
    dp->setStyleSheet(
        QStringLiteral("QDateEdit { background: %1; color: %2; border: none; padding-left: 6px;"
                       " selection-background-color: %3; }"
                       "QDateEdit::drop-down { border: none; width: 26px; }")
            .arg(CssColor(colors::patBox), CssColor(colors::text), CssColor(colors::btnHover)));
    QCalendarWidget *cal = dp->calendarWidget();
    if (!cal)
        return;
    cal->setLocale(chinese);
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setStyleSheet(
        QStringLiteral(
            "QCalendarWidget QWidget { background: %1; color: %2; alternate-background-color: %3; }"
            "QCalendarWidget QToolButton { background: transparent; color: %2; border: none;"
            " padding: 4px 8px; font-weight: bold; }"
            "QCalendarWidget QToolButton:hover { background: %4; }"
            "QCalendarWidget QSpinBox { background: %5; color: %2; border: none; }"
            "QCalendarWidget QAbstractItemView:enabled { background: %1; color: %2;"
            " selection-background-color: %6; selection-color: %2; }"
            "QCalendarWidget QAbstractItemView:disabled { color: %7; }")
            .arg(CssColor(colors::dialog), CssColor(colors::text), CssColor(colors::region),
                 CssColor(colors::btnHover), CssColor(colors::patBox), CssColor(colors::highlight),
                 CssColor(colors::dimText))
        + DarkMenuStyle());
}

void SetDarkLook(QCheckBox *chk)
{
    chk->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; spacing: 6px; }"
                       "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid %2;"
                       " border-radius: 3px; background: %3; }"
                       "QCheckBox::indicator:hover { border-color: %4; }"
                       "QCheckBox::indicator:checked { background: %4; border-color: %4; }")
            .arg(CssColor(colors::text), CssColor(colors::border), CssColor(colors::patBox),
                 CssColor(colors::highlight)));
}

} // namespace hs
