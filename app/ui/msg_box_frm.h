#pragma once

#include "app/ui/base_frm.h"

#include <QPointer>

class QLabel;

namespace hs {

// The program's own message box: one line of text and "确定". One instance,
// made on the first message; it needs neither the main window nor the data
// module, so start-up can use it.
class TMsgBoxFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TMsgBoxFrm(QWidget *parent = nullptr);

    static constexpr int kWidth = 435;
    static constexpr int kHeight = 234;

    QLabel *lblMsg = nullptr;
    TPanel *pnlViewMore = nullptr;

    // Shows the text modally; returns when the box is closed.
    static void ShowMessage(const QString &text);
    // The box shown last (made on first use); for tests and callers that
    // position it.
    static TMsgBoxFrm *instance();
    // The window the box centres itself over once it is visible.
    static void setMainWindow(QWidget *mainWindow);

    void setMessage(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pnlViewMoreClick();
    void placeOverOwner();

    static QPointer<QWidget> s_mainWindow;
};

} // namespace hs
