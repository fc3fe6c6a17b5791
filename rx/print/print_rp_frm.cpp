/*
 * Shows a prescription sheet in a fixed-size, non-modal dialog and prints, exports or saves it on
 * request. ShowPrintRPFrm hands the dialog its environment and then the sheet; SetSheet picks the
 * paper, stamps the time and draws the preview. The three buttons work on that stored copy, each
 * stamping the time anew and laying the sheet out again for its own output, so the preview's
 * pixels are not reused. Failures end in error(), and written files are reported to the message
 * sink if there is one.
 */
#include "rx/print/print_rp_frm.h"

#include "data/db/message_sink.h"
#include "data/db/set_ini.h"
#include "data/text/clock.h"
#include "rx/print/print_output.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace hs {

namespace {

constexpr int kClientWidth = 565;
constexpr int kClientHeight = 698;
constexpr int kImgHeight = 649;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;
// The saved picture is for sending on: sharp enough to read on a phone.
constexpr double kPictureDpi = 150;

QPushButton *button(QWidget *parent, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(15);
    b->setFont(f);
    b->setFixedSize(kButtonWidth, kButtonHeight);
    return b;
}

// Null with the reason when the system has no default printer; otherwise the caller owns the
// printer.
std::unique_ptr<QPrinter> defaultPrinter(QString *why)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        *why = QStringLiteral("没有找到默认打印机");
        return nullptr;
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// QPointer turns null by itself when the dialog is deleted, for instance along with its owner, so
// the next request creates a new one.
QPointer<TPrintRPFrm> &instance()
{
    static QPointer<TPrintRPFrm> dialog;
    return dialog;
}

} // namespace

TPrintRPFrm::TPrintRPFrm(PrintDialogEnv env, QWidget *owner)
    : QDialog(owner,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
            | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_env(std::move(env))
{
    setWindowTitle(QStringLiteral("处方打印"));
    setModal(false);
    setFixedSize(kClientWidth, kClientHeight);

    scrImg = new QScrollArea(this);
    scrImg->setGeometry(0, 0, kClientWidth, kImgHeight);
    scrImg->setFrameShape(QFrame::NoFrame);
    scrImg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrImg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrImg->setBackgroundRole(QPalette::Dark);
    // Created without a parent because setWidget() takes ownership.
    Img = new QLabel;
    Img->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrImg->setWidget(Img);

    btnPdf = button(this, QStringLiteral("导出PDF"));
    btnAdd = button(this, QStringLiteral("打印"));
    RzButton1 = button(this, QStringLiteral("保存图片"));
    // Centres the buttons in the strip under the preview: 649 + (698 - 649 - 30) / 2 = 658. They
    // are then placed from the right edge, at x = 455, 345 and 235.
    const int top = kImgHeight + (kClientHeight - kImgHeight - kButtonHeight) / 2;
    RzButton1->move(kClientWidth - 10 - kButtonWidth, top);
    btnAdd->move(RzButton1->x() - 10 - kButtonWidth, top);
    btnPdf->move(btnAdd->x() - 10 - kButtonWidth, top);
    connect(btnAdd, &QPushButton::clicked, this, &TPrintRPFrm::btnAddClick);
    connect(RzButton1, &QPushButton::clicked, this, &TPrintRPFrm::RzButton1Click);
    connect(btnPdf, &QPushButton::clicked, this, &TPrintRPFrm::btnPdfClick);
}

TPrintRPFrm::~TPrintRPFrm() = default;

void TPrintRPFrm::SetSheet(const PrintSheet &sheet)
{
    m_sheet = sheet;
    // Read again for each sheet, so a changed paper setting counts from the next request. It must
    // precede VPrintDF(), which renders for m_paper.
    m_paper = SheetPaperFromText(SetIni(m_env.dbDir).paper());
    stamp();
    VPrintDF();
}

void TPrintRPFrm::stamp()
{
    // The printed time and the file names both come from this one value, so they agree within an
    // action.
    m_sheet.printedAt = m_env.clock ? m_env.clock->now() : QDateTime::currentDateTime();
}

bool TPrintRPFrm::VPrintDF()
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Reserves the scroll bar's width whether or not it shows, because horizontal scrolling is
    // switched off and a covered edge could not be reached. With a 16-pixel bar the page is 547
    // wide.
    const int width = kClientWidth - bar - 2;
    const QList<QImage> pages
        = RenderSheetPages(m_sheet, m_paper, SheetDpiForWidth(m_paper, width));
    m_pageCount = int(pages.size());
    Img->setPixmap(QPixmap::fromImage(StackSheetPages(pages)));
    Img->adjustSize();
    scrImg->verticalScrollBar()->setValue(0);
    return true;
}

bool TPrintRPFrm::PrintDF()
{
    stamp();
    QString why;
    // Either step may fill in the reason, finding no printer or failing while printing, and both
    // end in the same error box.
    std::unique_ptr<QPrinter> printer
        = m_env.openPrinter ? m_env.openPrinter(&why) : defaultPrinter(&why);
    if (printer) {
        printer->setPageSize(QPageSize(m_paper == SheetPaper::A4 ? QPageSize::A4 : QPageSize::A5));
        printer->setPageOrientation(QPageLayout::Portrait);
        printer->setDocName(m_sheet.title);
        if (PrintSheetOn(*printer, m_sheet, &why))
            return true;
    }
    qCWarning(lcRxPrint) << "printing failed:" << why;
    error(QStringLiteral("打印错误提示"), QStringLiteral("打印出现错误，错误原因：") + why);
    return false;
}

QString TPrintRPFrm::ExportPdf()
{
    stamp();
    const QString suggested = QDir(m_env.programDir)
                                  .filePath(QStringLiteral("PR/")
                                      + SheetFileBaseName(m_sheet.outpatNum, m_sheet.printedAt)
                                      + QStringLiteral(".pdf"));
    const QString path = m_env.choosePdfPath
        ? m_env.choosePdfPath(suggested)
        : QFileDialog::getSaveFileName(
            this, QStringLiteral("导出PDF"), suggested, QStringLiteral("PDF (*.pdf)"));
    // An empty path means the user cancelled, which is no error and shows no box.
    if (path.isEmpty())
        return {};
    QString why;
    if (!ExportSheetPdf(m_sheet, m_paper, path, &why)) {
        error(QStringLiteral("导出错误提示"), QStringLiteral("导出PDF出现错误，错误原因：") + why);
        return {};
    }
    if (m_env.sink)
        m_env.sink->showMessage(QStringLiteral("PDF已导出：") + QDir::toNativeSeparators(path));
    return path;
}

QString TPrintRPFrm::SavePicture()
{
    stamp();
    // Rendered afresh at the picture's own resolution and with the new time, not taken from the
    // preview.
    const QImage picture = StackSheetPages(RenderSheetPages(m_sheet, m_paper, kPictureDpi));
    QString why;
    const QString path
        = SaveSheetPicture(picture, QDir(m_env.programDir).filePath(QStringLiteral("PR")),
            SheetFileBaseName(m_sheet.outpatNum, m_sheet.printedAt), &why);
    if (path.isEmpty()) {
        error(QStringLiteral("保存错误提示"), QStringLiteral("保存图片出现错误，错误原因：") + why);
        return {};
    }
    if (m_env.sink)
        m_env.sink->showMessage(QStringLiteral("图片已保存：") + QDir::toNativeSeparators(path));
    return path;
}

void TPrintRPFrm::btnAddClick()
{
    PrintDF();
}

void TPrintRPFrm::RzButton1Click()
{
    SavePicture();
}

void TPrintRPFrm::btnPdfClick()
{
    ExportPdf();
}

void TPrintRPFrm::error(const QString &title, const QString &text) const
{
    if (m_env.errorBox) {
        m_env.errorBox(title, text);
        return;
    }
    // QMessageBox takes a non-const parent, hence the cast in this const method.
    QMessageBox box(
        QMessageBox::Critical, title, text, QMessageBox::Ok, const_cast<TPrintRPFrm *>(this));
    box.exec();
}

TPrintRPFrm *ShowPrintRPFrm(const PrintSheet &sheet, const PrintDialogEnv &env, QWidget *owner)
{
    QPointer<TPrintRPFrm> &dialog = instance();
    // The parent is given at construction, so a request from a different owner gets a new dialog.
    if (!dialog || dialog->parentWidget() != owner)
        dialog = new TPrintRPFrm(env, owner);
    else
        dialog->SetEnv(env);
    // Comes after SetEnv(), because it reads the settings folder and the clock from the
    // environment.
    dialog->SetSheet(sheet);
    if (owner) {
        const QRect o = owner->frameGeometry();
        dialog->move(o.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    dialog->show();
    dialog->raise();
    return dialog;
}

} // namespace hs
