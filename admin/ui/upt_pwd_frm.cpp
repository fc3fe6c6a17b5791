#include "admin/ui/upt_pwd_frm.h"

#include "admin/core/password_change.h"
#include "admin/ui/admin_widgets.h"
#include "app/core/app_env.h"
#include "app/ui/chrome.h"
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
    AdminLabel(pnlBaseCenter, QStringLiteral("确认新密码"), 40, 122, 80);
    edtPwd_new2 = AdminEdit(pnlBaseCenter, "edtPwd_new2", 120, 122, 210);
    for (QLineEdit *e : {edtPwd_old, edtPwd_new, edtPwd_new2})
        e->setEchoMode(QLineEdit::Password);
    edtPwd_new->setPlaceholderText(QStringLiteral("至少6位，前后不能有空格"));
    edtPwd_new2->setPlaceholderText(QStringLiteral("再输入一次新密码"));
    pnlSave = AdminButton(pnlBaseCenter, "pnlSave", QStringLiteral("保存"), (kWidth - 2 - 120) / 2,
                          176, 120);
    connect(pnlSave, &TPanel::clicked, this, &TUptPwdFrm::pnlSaveClick);
}

void TUptPwdFrm::showEvent(QShowEvent *event)
{
    TBaseFrm::showEvent(event);
    SetPnlRgn(this);
}

void TUptPwdFrm::hideEvent(QHideEvent *event)
{
    // Passwords never stay in a closed window.
    for (QLineEdit *e : {edtPwd_old, edtPwd_new, edtPwd_new2})
        e->clear();
    TBaseFrm::hideEvent(event);
}

void TUptPwdFrm::pnlSaveClick()
{
    const AppEnv &env = m_mainWin.env();
    if (const QString why = ChkPwdConfirm(edtPwd_new->text(), edtPwd_new2->text()); !why.isEmpty()) {
        m_mainWin.ShowMessage(why);
        return;
    }
    const AdminOutcome r = ChangePassword(*env.db, *env.cipher, m_mainWin.session().ShopId(), m_mainWin.session().UserId(),
                                          edtPwd_old->text(), edtPwd_new->text());
    if (r.ok) {
        for (QLineEdit *e : {edtPwd_old, edtPwd_new, edtPwd_new2})
            e->clear();
    }
    m_mainWin.ShowMessage(r.message);
}

} // namespace hs
