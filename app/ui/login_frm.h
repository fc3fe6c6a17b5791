#pragma once

#include "app/core/login_logic.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStyle;
class QTimer;

namespace hs {

struct AppEnv;
class TClickLabel;
class TMainWinFrm;
class TPanel;
class WindowDragger;

// The login window: user name and password, remembered login, the daily
// version check, and the hand-over to the main window.
class TLoginFrm : public QDialog
{
    Q_OBJECT
public:
    TLoginFrm(const AppEnv &env, TMainWinFrm *mainWin, QWidget *parent = nullptr);

    static constexpr int kWidth = 868;
    static constexpr int kHeight = 618;

    void pnlLoginClick();
    void edtNameClick();
    void edtPwdClick();
    void tmr1Timer();
    // The daily version check; true when an update was accepted.
    bool GetVersion();

    // True once an accepted update asked the program to end.
    bool updateAccepted() const { return m_updateAccepted; }

signals:
    // The program should end (the window was closed or an update accepted).
    void endRequested();
    // "中医馆注册" was clicked: the clinic sign-up window should open.
    void signUpRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The controls, by the names the window gives them (tests find them so).
    TPanel *pnlLeft = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblProduct = nullptr;
    QLabel *lblSlogan = nullptr;
    QLabel *lblService[4] = {};
    TPanel *pnlRight = nullptr;
    TClickLabel *imgClose = nullptr;
    QLabel *lblTitle = nullptr;
    TPanel *pnlName = nullptr;
    QLabel *imgUser1 = nullptr;
    QLabel *imgUser2 = nullptr;
    QLineEdit *edtName = nullptr;
    TPanel *pnlPwd = nullptr;
    QLabel *imgPwd1 = nullptr;
    QLabel *imgPwd2 = nullptr;
    QLineEdit *edtPwd = nullptr;
    QCheckBox *chkMember = nullptr;
    TPanel *pnlLogin = nullptr;
    QLabel *lblPro = nullptr;
    TPanel *pnlChk = nullptr;
    TPanel *pnlReg = nullptr;
    QTimer *tmr1 = nullptr;

    void buildLeft();
    void buildRight();
    void FormShow();
    void SetActiveBox(bool nameActive);
    void SetPwdMask(bool on, QChar maskChar);
    void edtNameReturn();
    void edtPwdReturn();
    void imgCloseClick();
    void pnlRegClick();
    void endApplication();

    const AppEnv &m_env;
    TMainWinFrm *m_mainWin;
    WindowDragger *m_dragger = nullptr;
    QStyle *m_starMask = nullptr;
    QStyle *m_hashMask = nullptr;
    bool m_updateAccepted = false;
};

} // namespace hs
