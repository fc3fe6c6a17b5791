#pragma once

#include <QDialog>

namespace hs {

class TClickLabel;
class TPanel;
class WindowDragger;

// The base of the program's dialogs: no system frame, a dark title bar that
// drags the dialog, a close button, thin light borders, a dark content panel
// for the subclass, and a hidden busy panel.
class TBaseFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TBaseFrm(QWidget *parent = nullptr);

    static constexpr int kTitleHeight = 45;

    TPanel *pnlBaseTop = nullptr;
    TPanel *pnlBaseClose = nullptr;
    TClickLabel *imgClose = nullptr;
    TPanel *pnlBaseLeft = nullptr;
    TPanel *pnlBaseRight = nullptr;
    TPanel *pnlBaseBottom = nullptr;
    TPanel *pnlBaseCenter = nullptr;
    TPanel *pnlPBM = nullptr;

    // Sets the dialog so that its content panel has this size.
    void setClientSize(int width, int height);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void pnlBaseCloseMouseEnter();
    void pnlBaseCloseMouseLeave();
    void imgCloseClick();

private:
    void layoutChrome();

    WindowDragger *m_dragger = nullptr;
};

} // namespace hs
