#pragma once

#include "rx/print/print_sheet.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;

namespace hs {

class Clock;
class MessageSink;

// What the print dialog reaches outside itself. The seams default to the
// desktop's own dialogs and the default printer; tests replace them.
struct PrintDialogEnv
{
    QString programDir; // pictures and PDF files go below programDir/PR
    QString dbDir; // set.ini (SET/Paper) is read from here at each request
    MessageSink *sink = nullptr; // where a written file is reported
    const Clock *clock = nullptr; // the print time and the file names

    // An error box with its title (QMessageBox when empty).
    std::function<void(const QString &title, const QString &text)> errorBox;
    // Where to write the PDF, the suggested path given; empty: cancelled
    // (a file dialog when empty).
    std::function<QString(const QString &suggested)> choosePdfPath;
    // The printer to print on, or null with the reason (the system's default
    // printer when empty).
    std::function<std::unique_ptr<QPrinter>(QString *why)> openPrinter;
};

// The print dialog "处方打印": the preview of the sheet above, "导出PDF",
// "打印" and "保存图片" below. Not modal and on top; one instance, reused by
// every request (ShowPrintRPFrm). The preview, the paper, the PDF and the saved
// picture are all drawn by the one sheet layout.
class TPrintRPFrm : public QDialog
{
    Q_OBJECT
public:
    TPrintRPFrm(PrintDialogEnv env, QWidget *owner);
    ~TPrintRPFrm() override;

    void SetEnv(PrintDialogEnv env) { m_env = std::move(env); }
    // Takes a copy of the sheet (the caller's may change) and the paper of
    // set.ini, and redraws the preview.
    void SetSheet(const PrintSheet &sheet);
    const PrintSheet &sheet() const { return m_sheet; }
    SheetPaper paper() const { return m_paper; }
    int pageCount() const { return m_pageCount; }

    // Draws the preview on Img.
    bool VPrintDF();
    // Prints on the printer; false after the error box "打印错误提示".
    bool PrintDF();
    // Exports the sheet as PDF; the file written, or empty.
    QString ExportPdf();
    // Saves the picture of the sheet as PNG below programDir/PR; the file, or empty.
    QString SavePicture();

    void btnAddClick();
    void RzButton1Click();
    void btnPdfClick();

    QScrollArea *scrImg = nullptr;
    QLabel *Img = nullptr;
    QPushButton *btnPdf = nullptr; // "导出PDF"
    QPushButton *btnAdd = nullptr; // "打印"
    QPushButton *RzButton1 = nullptr; // "保存图片"

private:
    void stamp();
    void error(const QString &title, const QString &text) const;

    PrintDialogEnv m_env;
    PrintSheet m_sheet;
    SheetPaper m_paper = SheetPaper::A5;
    int m_pageCount = 0;
};

// Opens the one print dialog over `owner` (creating it on first use) with this
// sheet, centred over the owner, and shows it without blocking.
TPrintRPFrm *ShowPrintRPFrm(const PrintSheet &sheet, const PrintDialogEnv &env, QWidget *owner);

} // namespace hs
