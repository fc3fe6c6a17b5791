#pragma once

#include <QRegion>
#include <QSize>

class QCheckBox;
class QColor;
class QDateEdit;
class QWidget;

namespace hs {

class TPanel;

// A rounded rectangle over (left, top)..(width, height) with a corner
// ellipse of ew x eh pixels, as window regions are made.
QRegion RoundRectRgn(int left, int top, int right, int bottom, int ew, int eh);

// Rounded region (5 x 5) over the control's own size; set it after the
// control has its final size.
void SetPnlRgn(QWidget *w);

// Rounded region (6 x 6 from 1,1) for an edit box; other controls are left
// alone.
void SetEdtRgn(QWidget *w);

// Tag 1: the colour of a button under the mouse; any other tag: at rest.
void SetPnlBtnBgColor(TPanel *pnl, int tag);

// Makes a panel a rounded button with the hover colours.
void MakeBtnPanel(TPanel *pnl);

// Fills the widget's background with the colour.
void FillBackground(QWidget *w, const QColor &color);

// Draws the widget's own text (a label's) in the colour.
void SetTextColor(QWidget *w, const QColor &color);

// A colour of the table as style sheets write it: "rgb(r,g,b)".
QString CssColor(const QColor &color);

// The dark look for the controls the platform draws light inside the dark
// windows: a date box with its calendar (in Chinese, weeks from Monday), a
// check box, a menu (popup and context menus).
void SetDarkLook(QDateEdit *dp);
void SetDarkLook(QCheckBox *chk);
QString DarkMenuStyle();

} // namespace hs
