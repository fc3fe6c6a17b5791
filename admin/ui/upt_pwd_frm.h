#pragma once

#include "app/ui/base_frm.h"

class QLineEdit;

namespace hs {

class TMainWinFrm;
class TPanel;

// "密码修改": the signed-in account changes its own password.
class TUptPwdFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TUptPwdFrm(TMainWinFrm &mainWin);

    static constexpr int kWidth = 380;
    static constexpr int kHeight = 296;

    QLineEdit *edtPwd_old = nullptr;
    QLineEdit *edtPwd_new = nullptr;
    QLineEdit *edtPwd_new2 = nullptr; // the new password once more
    TPanel *pnlSave = nullptr;

    void pnlSaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TMainWinFrm &m_mainWin;
};

} // namespace hs
