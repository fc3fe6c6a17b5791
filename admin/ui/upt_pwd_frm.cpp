#include "admin/ui/upt_pwd_frm.h"

#include "admin/core/password_change.h"
#include "admin/ui/admin_widgets.h"
#include "app/core/app_env.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"

#include <QLineEdit>

namespace hs {

TUptPwdFrm::TUptPwdFrm(TMainWinFrm &mainWin)
    : TBaseFrm(&mainWin)
    , m_mainWin(mainWin)
{
    setObjectName(QStringLiteral("UptPwdFrm"));
    setWindowTitle(QStringLiteral("密码修改"));
    setFixedSize(kWidth, kHeight);
    AdminLabel(pnlBaseCenter, QStringLiteral("旧密码"), 40, 30, 80);
    edtPwd_old = AdminEdit(pnlBaseCenter, "edtPwd_old", 120, 30, 210);
    AdminLabel(pnlBaseCenter, QStringLiteral("新密码"), 40, 76, 80);
    edtPwd_new = AdminEdit(pnlBaseCenter, "edtPwd_new", 120, 76, 210);
    for (QLineEdit *e : {edtPwd_old, edtPwd_new})
        e->setEchoMode(QLineEdit::Password);
    edtPwd_new->setPlaceholderText(QStringLiteral("至少6位，前后不能有空格"));
    pnlSave = AdminButton(pnlBaseCenter, "pnlSave", QStringLiteral("保存"), (kWidth - 2 - 120) / 2,
                          130, 120);
    connect(pnlSave, &TPanel::clicked, this, &TUptPwdFrm::pnlSaveClick);
}

void TUptPwdFrm::showEvent(QShowEvent *event)
{
    TBaseFrm::showEvent(event);
    m_mainWin.SetPnlRgn(this);
}

void TUptPwdFrm::hideEvent(QHideEvent *event)
{
    // Passwords never stay in a closed window.
    edtPwd_old->clear();
    edtPwd_new->clear();
    TBaseFrm::hideEvent(event);
}

void TUptPwdFrm::pnlSaveClick()
{
    const AppEnv &env = m_mainWin.env();
    const AdminOutcome r = ChangePassword(*env.db, *env.cipher, m_mainWin.ShopId, m_mainWin.UserId,
                                          edtPwd_old->text(), edtPwd_new->text());
    if (r.ok) {
        edtPwd_old->clear();
        edtPwd_new->clear();
    }
    m_mainWin.ShowMessage(r.message);
}

} // namespace hs
