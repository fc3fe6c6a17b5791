#include "app/ui/login_frm.h"

#include "app/core/remembered_login.h"

#include "app/core/app_env.h"
#include "app/core/version_check.h"
#include "data/db/account_store.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/icons.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "app/ui/window_dragger.h"
#include "data/db/message_sink.h"
#include "data/db/set_ini.h"
#include "data/text/cipher.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>

namespace hs {

namespace {

// Masks a password box with a chosen character.
class MaskStyle final : public QProxyStyle
{
public:
    explicit MaskStyle(QChar mask) : m_mask(mask) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return m_mask.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar m_mask;
};

const QColor kDarkText{51, 51, 51};
const QColor kBoxBg{245, 246, 248};
const QColor kIconIdle{160, 160, 166};

QLabel *textLabel(const QString &text, QWidget *parent, int pointSize, bool bold,
                  const QColor &color)
{
    auto *l = new QLabel(text, parent);
    QFont f = fonts::uiFont(pointSize);
    f.setBold(bold);
    l->setFont(f);
    SetTextColor(l, color);
    return l;
}

} // namespace

TLoginFrm::TLoginFrm(const AppEnv &env, TMainWinFrm *mainWin, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_env(env), m_mainWin(mainWin)
{
    setObjectName(QStringLiteral("LoginFrm"));
    setWindowTitle(QStringLiteral("登陆衡素经方"));
    setFixedSize(kWidth, kHeight);
    setFont(fonts::uiFont(10));

    m_starMask = new MaskStyle(QLatin1Char('*'));
    m_starMask->setParent(this);
    m_hashMask = new MaskStyle(QLatin1Char('#'));
    m_hashMask->setParent(this);
    m_dragger = new WindowDragger(this);

    buildLeft();
    buildRight();

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setSingleShot(true);
    tmr1->setInterval(10);
    connect(tmr1, &QTimer::timeout, this, &TLoginFrm::tmr1Timer);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

void TLoginFrm::buildLeft()
{
    pnlLeft = new TPanel(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setColor(colors::loginLeft);
    pnlLeft->setGeometry(0, 0, kWidth - 500, kHeight);
    const int w = pnlLeft->width();

    imgLogo = new QLabel(pnlLeft);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(icons::logo(96));
    imgLogo->setGeometry((w - 96) / 2, 140, 96, 96);
    lblProduct = textLabel(QStringLiteral("衡素诊疗台"), pnlLeft, 24, true, colors::text);
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    lblProduct->setAlignment(Qt::AlignCenter);
    lblProduct->setGeometry(0, 252, w, 50);
    lblSlogan = textLabel(QStringLiteral("(集经方/时方/名医验方)"), pnlLeft, 11, false,
                          QColor(220, 230, 245));
    lblSlogan->setObjectName(QStringLiteral("lblSlogan"));
    lblSlogan->setAlignment(Qt::AlignCenter);
    lblSlogan->setGeometry(0, 304, w, 30);

    const QString lines[] = {QStringLiteral("以下服务请添加企业微信咨询"), QStringLiteral("01.购买软件"),
                             QStringLiteral("02.购买算法"), QStringLiteral("03.软件定制")};
    for (int i = 0; i < 4; ++i) {
        lblService[i] = textLabel(lines[i], pnlLeft, i == 0 ? 11 : 10, i == 0, colors::text);
        lblService[i]->setGeometry(72, 440 + i * 30, w - 90, 28);
        m_dragger->watch(lblService[i]);
    }
    for (QWidget *w2 : std::initializer_list<QWidget *>{pnlLeft, imgLogo, lblProduct, lblSlogan})
        m_dragger->watch(w2);
}

void TLoginFrm::buildRight()
{
    pnlRight = new TPanel(this);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    pnlRight->setColor(Qt::white);
    pnlRight->setGeometry(kWidth - 500, 0, 500, kHeight);
    m_dragger->watch(pnlRight);

    imgClose = new TClickLabel(pnlRight);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setPixmap(icons::closeCross(24, QColor(120, 120, 126)));
    imgClose->setGeometry(500 - 38, 12, 24, 24);
    imgClose->setCursor(Qt::PointingHandCursor);
    connect(imgClose, &TClickLabel::clicked, this, &TLoginFrm::imgCloseClick);

    lblTitle = textLabel(QStringLiteral("用 户 登 陆"), pnlRight, 20, true, kDarkText);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setGeometry(0, 104, 500, 50);
    m_dragger->watch(lblTitle);

    auto box = [this](const char *panel, int y, QLabel **icon1, QLabel **icon2, QLineEdit **edit,
                      const char *editName, QPixmap (*draw)(int, const QColor &)) {
        auto *p = new TPanel(pnlRight);
        p->setObjectName(QString::fromLatin1(panel));
        p->setColor(kBoxBg);
        p->setGeometry(80, y, 340, 46);
        *icon1 = new QLabel(p);
        (*icon1)->setPixmap(draw(22, kIconIdle));
        (*icon1)->setGeometry(14, 12, 22, 22);
        *icon2 = new QLabel(p);
        (*icon2)->setPixmap(draw(22, colors::loginLeft));
        (*icon2)->setGeometry(14, 12, 22, 22);
        (*icon2)->hide();
        *edit = new QLineEdit(p);
        (*edit)->setObjectName(QString::fromLatin1(editName));
        (*edit)->setFrame(false);
        QFont ef = fonts::uiFont(12);
        (*edit)->setFont(ef);
        QPalette pal = (*edit)->palette();
        pal.setColor(QPalette::Base, kBoxBg);
        pal.setColor(QPalette::Text, kDarkText);
        (*edit)->setPalette(pal);
        (*edit)->setGeometry(48, 6, 280, 34);
        (*edit)->installEventFilter(this);
        return p;
    };
    pnlName = box("pnlName", 196, &imgUser1, &imgUser2, &edtName, "edtName", &icons::user);
    imgUser1->setObjectName(QStringLiteral("imgUser1"));
    imgUser2->setObjectName(QStringLiteral("imgUser2"));
    pnlPwd = box("pnlPwd", 262, &imgPwd1, &imgPwd2, &edtPwd, "edtPwd", &icons::lock);
    imgPwd1->setObjectName(QStringLiteral("imgPwd1"));
    imgPwd2->setObjectName(QStringLiteral("imgPwd2"));

    edtName->setText(QString::fromUtf16(kUserPlaceholder));
    edtPwd->setToolTip(QStringLiteral("输入密码"));
    SetPwdMask(true, QLatin1Char('*'));
    connect(edtName, &QLineEdit::returnPressed, this, &TLoginFrm::edtNameReturn);
    connect(edtPwd, &QLineEdit::returnPressed, this, &TLoginFrm::edtPwdReturn);

    chkMember = new QCheckBox(QStringLiteral("记住密码"), pnlRight);
    chkMember->setObjectName(QStringLiteral("chkMember"));
    QPalette cp = chkMember->palette();
    cp.setColor(QPalette::WindowText, QColor(102, 102, 102));
    chkMember->setPalette(cp);
    chkMember->setGeometry(80, 322, 200, 28);

    pnlLogin = new TPanel(pnlRight, QStringLiteral("登 陆"));
    pnlLogin->setObjectName(QStringLiteral("pnlLogin"));
    pnlLogin->setPointSize(13);
    pnlLogin->setGeometry(80, 370, 340, 46);
    MakeBtnPanel(pnlLogin);
    connect(pnlLogin, &TPanel::clicked, this, &TLoginFrm::pnlLoginClick);
    lblPro = textLabel(QStringLiteral("......"), pnlLogin, 13, true, colors::text);
    lblPro->setObjectName(QStringLiteral("lblPro"));
    lblPro->setGeometry(220, 8, 100, 30);
    lblPro->hide();

    pnlChk = new TPanel(pnlRight, QStringLiteral("正在检测新版本"));
    pnlChk->setObjectName(QStringLiteral("pnlChk"));
    pnlChk->setColor(Qt::white);
    pnlChk->setFontColor(QColor(120, 120, 126));
    pnlChk->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlChk->setGeometry(12, kHeight - 44, 200, 30);
    pnlChk->hide();

    pnlReg = new TPanel(pnlRight, QStringLiteral("中医馆注册"));
    pnlReg->setObjectName(QStringLiteral("pnlReg"));
    pnlReg->setColor(Qt::white);
    pnlReg->setFontColor(colors::loginLeft);
    pnlReg->setGeometry(500 - 120, kHeight - 44, 100, 30);
    pnlReg->setCursor(Qt::PointingHandCursor);
    connect(pnlReg, &TPanel::clicked, this, &TLoginFrm::pnlRegClick);
}

void TLoginFrm::SetPwdMask(bool on, QChar maskChar)
{
    edtPwd->setStyle(maskChar == QLatin1Char('#') ? m_hashMask : m_starMask);
    edtPwd->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void TLoginFrm::SetActiveBox(bool nameActive)
{
    imgUser1->setVisible(!nameActive);
    imgUser2->setVisible(nameActive);
    imgPwd1->setVisible(nameActive);
    imgPwd2->setVisible(!nameActive);
}

void TLoginFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    tmr1->start();
}

void TLoginFrm::FormShow()
{
    SetPnlRgn(pnlLogin);
    hs::SetPnlRgn(this);

    const RememberedLogin remembered = ReadRememberedLogin(SetIni(m_env.dbDir()), *m_env.cipher);
    if (!remembered.error.isEmpty()) {
        // An unreadable stored password leaves the window as it starts.
        m_env.sink->showMessage(remembered.error, MessageSink::Kind::Standard);
        return;
    }
    if (!remembered.password.isEmpty()) {
        edtPwd->setText(remembered.password);
        chkMember->setChecked(true);
    }
    if (!remembered.user.isEmpty())
        edtName->setText(remembered.user);
    if (!edtPwd->text().isEmpty()) {
        if (edtPwd->isEnabled()) {
            edtPwd->setFocus();
            edtPwd->end(false);
        }
    } else if (edtName->isEnabled()) {
        edtName->setFocus();
    }
}

bool TLoginFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == edtName)
            edtNameClick();
        else if (watched == edtPwd)
            edtPwdClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginFrm::edtNameClick()
{
    if (edtName->text() == QString::fromUtf16(kUserPlaceholder))
        edtName->clear();
    SetActiveBox(true);
    if (edtPwd->text().isEmpty()) {
        SetPwdMask(false, QLatin1Char('*'));
        edtPwd->setText(QString::fromUtf16(kPwdPlaceholder));
    }
}

void TLoginFrm::edtPwdClick()
{
    if (edtPwd->text() == QString::fromUtf16(kPwdPlaceholder)) {
        SetPwdMask(true, QLatin1Char('#'));
        edtPwd->clear();
    }
    SetActiveBox(false);
}

void TLoginFrm::edtNameReturn()
{
    if (!edtName->text().isEmpty() && !edtPwd->text().isEmpty())
        pnlLoginClick();
}

void TLoginFrm::edtPwdReturn()
{
    pnlLoginClick();
}

void TLoginFrm::pnlLoginClick()
{
    const QString msg = ChkLogin(edtName->text(), edtPwd->text());
    if (!msg.isEmpty()) {
        m_env.sink->showMessage(msg);
        return;
    }
    lblPro->show();
    lblPro->repaint();

    SignInValues values;
    switch (SignIn(*m_env.db, *m_env.cipher, edtName->text(), edtPwd->text(), &values)) {
    case SignInResult::NoResult:
        m_env.sink->showMessage(QStringLiteral("登陆过程发生网络连接错误，请重新登陆"));
        lblPro->hide();
        return;
    case SignInResult::NotFound:
        m_env.sink->showMessage(QStringLiteral("用户名或密码错误"));
        lblPro->hide();
        return;
    case SignInResult::Ambiguous:
        m_env.sink->showMessage(QString::fromUtf16(kSignInAmbiguous));
        lblPro->hide();
        return;
    case SignInResult::KeyMismatch:
        m_env.sink->showMessage(QStringLiteral("安装密钥与数据库不符，无法登录，请与服务商联系"));
        lblPro->hide();
        return;
    case SignInResult::SignUpOnly:
        m_env.sink->showMessage(QString::fromUtf16(kSignUpOnly));
        lblPro->hide();
        return;
    case SignInResult::Locked:
        m_env.sink->showMessage(PasswordLockedText(values.waitSeconds));
        lblPro->hide();
        return;
    case SignInResult::Ok:
        break;
    }

    if (m_mainWin)
        m_mainWin->show();
    hide();
    if (m_mainWin) {
        m_mainWin->SetSignIn(values);
        m_mainWin->setEnabled(true);
    }
    if (chkMember->isChecked()
        && !WriteRememberedLogin(SetIni(m_env.dbDir()), *m_env.cipher, edtName->text(),
                                 edtPwd->text())) {
        // Signing in goes on; only the remembering failed.
        m_env.sink->showMessage(QStringLiteral("记住密码失败：无法写入 db/set.ini"),
                                MessageSink::Kind::Standard);
    }
    lblPro->hide();
    accept();
}

void TLoginFrm::tmr1Timer()
{
    tmr1->stop();
    if (GetVersion()) {
        m_updateAccepted = true;
        done(QDialog::Rejected);
        emit endRequested();
    }
}

bool TLoginFrm::GetVersion()
{
    pnlChk->show();
    pnlChk->raise();
    pnlChk->repaint();
    VersionCheck check(*m_env.db, *m_env.clock, *m_env.question, *m_env.launcher, *m_env.sink,
                       m_env.programDir);
    const bool accepted = check.GetVersion();
    pnlChk->hide();
    return accepted;
}

void TLoginFrm::imgCloseClick()
{
    endApplication();
}

void TLoginFrm::pnlRegClick()
{
    emit signUpRequested();
}

void TLoginFrm::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    endApplication();
}

void TLoginFrm::endApplication()
{
    if (isVisible())
        done(QDialog::Rejected);
    emit endRequested();
}

} // namespace hs
