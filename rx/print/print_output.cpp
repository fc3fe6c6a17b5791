/*
 * Sends the one sheet layout to images, a printer or files. Images are laid out on a probe image
 * whose dots per metre set the font size, and can then be stacked into a single picture. A PDF
 * takes the same path as paper, through a QPrinter. Both file writers build the new file under
 * another name and put it in place only when complete. Failures come back as text in the error
 * argument, which must not be null.
 */
#include "rx/print/print_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

namespace hs {

Q_LOGGING_CATEGORY(lcRxPrint, "hengsu.rx.print")

namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kPageGap = 12;

QPageSize pageSizeOf(SheetPaper paper)
{
    return QPageSize(paper == SheetPaper::A4 ? QPageSize::A4 : QPageSize::A5);
}

} // namespace

// A5 is 148 mm wide, so 592 pixels give 592 / (148 / 25.4) = 101.6 dots per inch.
double SheetDpiForWidth(SheetPaper paper, int width)
{
    return width / (pageSizeOf(paper).size(QPageSize::Millimeter).width() / kMmPerInch);
}

QList<QImage> RenderSheetPages(const PrintSheet &sheet, SheetPaper paper, double dpi)
{
    const QSizeF mm = pageSizeOf(paper).size(QPageSize::Millimeter);
    const QSize size(qRound(mm.width() / kMmPerInch * dpi), qRound(mm.height() / kMmPerInch * dpi));
    // QImage keeps its resolution per metre: 101.6 dpi becomes 4000. Without it the point sizes in
    // the layout would resolve at a default resolution and not suit the page size.
    const int dotsPerMeter = qRound(dpi / kMmPerInch * 1000);
    QImage probe(size, QImage::Format_RGB32);
    probe.setDotsPerMeterX(dotsPerMeter);
    probe.setDotsPerMeterY(dotsPerMeter);
    QList<QImage> images;
    for (const SheetPage &page : LayOutSheet(sheet, &probe, size)) {
        // The copy keeps the probe's resolution, so the drawn fonts match the measured boxes.
        QImage image = probe.copy();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        PaintSheetPage(painter, page, size);
        painter.end();
        images.append(image);
    }
    return images;
}

QImage StackSheetPages(const QList<QImage> &pages)
{
    if (pages.isEmpty())
        return {};
    int height = 0;
    int width = 0;
    for (const QImage &p : pages) {
        height += p.height();
        width = std::max(width, p.width());
    }
    // Gaps lie only between pages: two pages 800 high make 1612.
    height += kPageGap * int(pages.size() - 1);
    QImage out(width, height, QImage::Format_RGB32);
    out.setDotsPerMeterX(pages.first().dotsPerMeterX());
    out.setDotsPerMeterY(pages.first().dotsPerMeterY());
    out.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&out);
    int y = 0;
    for (const QImage &p : pages) {
        painter.drawImage(0, y, p);
        y += p.height() + kPageGap;
    }
    return out;
}

bool PrintSheetOn(QPrinter &printer, const PrintSheet &sheet, QString *error)
{
    const QSize size(printer.width(), printer.height());
    if (!printer.isValid() || size.isEmpty()) {
        *error = QStringLiteral("打印机不可用");
        return false;
    }
    const QList<SheetPage> pages = LayOutSheet(sheet, &printer, size);
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("打印机无法开始打印");
        return false;
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Starting the painter already opens the first page, so a new one is asked for only from
        // the second on.
        if (i > 0 && !printer.newPage()) {
            painter.end();
            *error = QStringLiteral("打印机无法换页");
            return false;
        }
        PaintSheetPage(painter, pages[i], size);
    }
    // Ending the painter finishes the job, so an error can still show up here after every page was
    // drawn.
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        *error = QStringLiteral("打印机未能完成打印");
        return false;
    }
    return true;
}

bool ExportSheetPdf(const PrintSheet &sheet, SheetPaper paper, const QString &path, QString *error)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath())) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(target.absolutePath());
        return false;
    }
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    {
        // The inner scope destroys the printer before the file is checked and renamed, so it no
        // longer holds the file open.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partial);
        printer.setPageSize(pageSizeOf(paper));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setFullPage(true);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        printer.setDocName(sheet.title);
        printer.setCreator(QStringLiteral("衡素诊疗台"));
        if (!PrintSheetOn(printer, sheet, error)) {
            QFile::remove(partial);
            return false;
        }
    }
    // An empty result is rejected before the old file is touched. The old file has to go first
    // because QFile::rename does not overwrite.
    if (QFileInfo(partial).size() == 0 || (QFile::exists(path) && !QFile::remove(path))
        || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        *error = QStringLiteral("无法写入文件 %1").arg(path);
        qCWarning(lcRxPrint) << "PDF not written:" << path;
        return false;
    }
    return true;
}

QString SaveSheetPicture(
    const QImage &picture, const QString &folder, const QString &baseName, QString *error)
{
    if (picture.isNull()) {
        *error = QStringLiteral("没有可保存的图片");
        return {};
    }
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(folder);
        qCWarning(lcRxPrint) << "cannot create" << folder;
        return {};
    }
    const QString path = QDir(folder).filePath(baseName + QStringLiteral(".png"));
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failure
    // before that leaves an existing picture unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        *error = QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString());
        qCWarning(lcRxPrint) << "picture not written:" << path << file.errorString();
        return {};
    }
    return path;
}

} // namespace hs
