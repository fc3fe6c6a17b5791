#pragma once

#include "rx/print/print_layout.h"

#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QString>

class QPrinter;

namespace hs {

Q_DECLARE_LOGGING_CATEGORY(lcRxPrint)

// The pages of a sheet drawn as pictures of the paper at `dpi` dots per inch.
QList<QImage> RenderSheetPages(const PrintSheet &sheet, SheetPaper paper, double dpi);
// The resolution at which a page of the paper is `width` pixels wide.
double SheetDpiForWidth(SheetPaper paper, int width);
// The pages one below the other with a grey gap: the preview and the saved picture.
QImage StackSheetPages(const QList<QImage> &pages);

// Draws the sheet on the printer, a page after another, at the printer's own
// page size and resolution. False with the reason when the printer cannot
// start, take a page or finish.
bool PrintSheetOn(QPrinter &printer, const PrintSheet &sheet, QString *error);

// The sheet as a PDF file on the paper (the whole page, no printer margins),
// written beside the target and moved into place when complete.
bool ExportSheetPdf(const PrintSheet &sheet, SheetPaper paper, const QString &path, QString *error);

// Writes the picture as PNG into `folder` (created when missing) under
// `baseName` + ".png", replacing nothing half-written. The full path on success.
QString SaveSheetPicture(
    const QImage &picture, const QString &folder, const QString &baseName, QString *error);

} // namespace hs
