#pragma once

#include "app/ui/base_frm.h"

#include <QPointer>

class QLabel;

namespace hs {

// The program's own message box: one line of text and "确定", or a question
// with "确定" and "取消". One instance, made on the first message; it needs
// neither the main window nor the data module, so start-up can use it.
// It opens over the window that is active when it is asked for (a stay-on-top
// print preview included) and belongs to it, so it never hides behind it.
class TMsgBoxFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TMsgBoxFrm(QWidget *parent = nullptr);

    static constexpr int kWidth = 435;
    static constexpr int kHeight = 234;

    QLabel *lblMsg = nullptr;
    TPanel *pnlViewMore = nullptr;
    TPanel *pnlCancel = nullptr; // questions only

    // Shows the text modally; returns when the box is closed (确定, ×, Enter
    // or Esc).
    static void ShowMessage(const QString &text);
    // Asks with "确定" (Enter) and "取消" (×, Esc); true for 确定.
    static bool Ask(const QString &text);
    // The box shown last (made on first use); for tests and callers that
    // position it.
    static TMsgBoxFrm *instance();
    // The window the box centres itself over when no other window is active.
    static void setMainWindow(QWidget *mainWindow);

    // The text, in the middle elided to one line when it is longer (a path
    // keeps its beginning and its file name); the whole text is its hint.
    void setMessage(const QString &text);
    void setQuestion(bool question);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int run(const QString &text, bool question);
    void pnlViewMoreClick();
    void placeOverOwner();
    void layoutButtons();
    // Belongs to the window active now (or the main window): opens above it.
    void takeOwner();

    static QPointer<QWidget> s_mainWindow;
};

} // namespace hs
