#include "admin/ui/reg_units_frm.h"

#include "admin/core/clinic_signup.h"
#include "admin/ui/admin_widgets.h"
#include "app/core/app_env.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"
#include "data/db/message_sink.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace hs {

TRegUnitsFrm::TRegUnitsFrm(const AppEnv &env, QWidget *parent)
    : TBaseFrm(parent)
    , m_env(env)
{
    setObjectName(QStringLiteral("RegUnitsFrm"));
    setWindowTitle(QStringLiteral("中医馆注册"));
    setFixedSize(kWidth, kHeight);
    QWidget *c = pnlBaseCenter;
    const int lx = 40;
    const int ex = 140;
    const int ew = 220;
    AdminLabel(c, QStringLiteral("中医馆名称"), lx, 24, 100);
    edtName = AdminEdit(c, "edtName", ex, 24, ew);
    edtName->setMaxLength(20);
    AdminLabel(c, QStringLiteral("地址"), lx, 70, 100);
    edtAddr = AdminEdit(c, "edtAddr", ex, 70, ew);
    QLabel *noteAddr = AdminLabel(c, QStringLiteral("* 地址为在工商注册的地址"), ex + ew + 10, 70, 170);
    AdminLabel(c, QStringLiteral("联系人"), lx, 116, 100);
    edtcon = AdminEdit(c, "edtcon", ex, 116, ew);
    edtcon->setMaxLength(10);
    AdminLabel(c, QStringLiteral("电话"), lx, 162, 100);
    edtTel = AdminEdit(c, "edtTel", ex, 162, ew);
    edtTel->setMaxLength(11);
    edtTel->setInputMethodHints(Qt::ImhDigitsOnly);
    QLabel *noteTel = AdminLabel(c, QStringLiteral("* 电话号码作为登陆系统用户名"), ex + ew + 10, 162, 190);
    AdminLabel(c, QStringLiteral("登陆密码"), lx, 208, 100);
    edtPWD = AdminEdit(c, "edtPWD", ex, 208, ew);
    edtPWD->setEchoMode(QLineEdit::Password);
    edtPWD->setMaxLength(15);
    edtPWD->setPlaceholderText(QStringLiteral("6到15位，前后不能有空格"));
    for (QLabel *note : {noteAddr, noteTel}) {
        note->setFont(fonts::uiFont(9));
        SetTextColor(note, colors::highlight);
    }
    pnlLogin = AdminButton(c, "pnlLogin", QStringLiteral("注  册"), ex, 268, ew, 38);
    connect(pnlLogin, &TPanel::clicked, this, &TRegUnitsFrm::pnlLoginClick);
}

void TRegUnitsFrm::showEvent(QShowEvent *event)
{
    TBaseFrm::showEvent(event);
    SetPnlRgn(pnlLogin);
}

void TRegUnitsFrm::hideEvent(QHideEvent *event)
{
    edtPWD->clear();
    TBaseFrm::hideEvent(event);
}

void TRegUnitsFrm::pnlLoginClick()
{
    const SignUpInput in{edtName->text(), edtAddr->text(), edtcon->text(), edtTel->text(),
                         edtPWD->text()};
    if (const QString why = ChkSignUp(in); !why.isEmpty()) {
        // The first check speaks through the platform's own dialog.
        const bool standard = why == QStringLiteral("联系人没有填写");
        m_env.sink->showMessage(why, standard ? MessageSink::Kind::Standard
                                              : MessageSink::Kind::Program);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SignUpResult r = SignUpClinic(*m_env.db, in);
    QApplication::restoreOverrideCursor();
    if (r.outcome.ok)
        edtPWD->clear();
    if (!r.outcome.message.isEmpty())
        m_env.sink->showMessage(r.outcome.message);
}

void ShowRegUnits(const AppEnv &env, QWidget *owner)
{
    static QPointer<TRegUnitsFrm> frm;
    if (!frm)
        frm = new TRegUnitsFrm(env, owner);
    if (owner)
        frm->move(owner->geometry().center() - frm->rect().center());
    frm->show();
    frm->raise();
    frm->activateWindow();
}

} // namespace hs
