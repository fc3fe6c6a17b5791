#pragma once

#include "rx/print/print_sheet.h"

#include <QFont>
#include <QLine>
#include <QList>
#include <QRect>
#include <QSize>

class QPaintDevice;
class QPainter;

namespace hs {

// One piece of text of a laid-out page, placed in its box.
struct SheetText
{
    QRect box;
    QFont font;
    QString text;
    int flags = 0; // Qt alignment and wrap flags for QPainter::drawText
};

struct SheetPage
{
    QList<SheetText> texts;
    QList<QLine> lines;
};

// The one layout of the prescription sheet, for the preview, the saved
// picture, the printer and PDF alike. W and H are the page's size in device
// pixels of `device`, whose resolution turns the point sizes into pixels; the
// unit sizes h, w and t are measured on it ("高" and "宽" at 11 points, "高"
// at 16 points), so every surface shows the same sheet at its own scale.
//
// Every page carries the header (clinic, title, visit number, visit date,
// patient, diagnosis, "PR") and the footer (doctor, reviewer, print time);
// items stand three to a row at 4w, 14w and 24w, long texts wrap at their
// measured width, and what does not fit above the footer continues on the
// next page, whose title says "（续）". The amount stands on the last page.
QList<SheetPage> LayOutSheet(const PrintSheet &sheet, QPaintDevice *device, const QSize &page);

// Fills the page white and draws it.
void PaintSheetPage(QPainter &painter, const SheetPage &page, const QSize &size);

} // namespace hs
