#include "app/ui/first_start_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"
#include "data/db/message_sink.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace hs {

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 470;

QLabel *label(QWidget *parent, const QString &text, int x, int y, int w, int h = 28)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    l->setFont(fonts::uiFont(10));
    SetTextColor(l, colors::text);
    return l;
}

QLineEdit *edit(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 28);
    e->setFont(fonts::uiFont(10));
    e->setFrame(false);
    e->setTextMargins(4, 0, 4, 0);
    return e;
}

TPanel *button(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *p = new TPanel(parent, caption);
    p->setObjectName(QString::fromLatin1(name));
    p->setGeometry(x, y, w, 34);
    p->setFontColor(colors::text);
    p->setTag(9);
    MakeBtnPanel(p);
    SetPnlRgn(p);
    return p;
}

} // namespace

TFirstStartFrm::TFirstStartFrm(const QString &programDir, MessageSink &sink, QWidget *parent)
    : TBaseFrm(parent)
    , m_programDir(programDir)
    , m_sink(sink)
    , m_plan(PlanFirstStart(programDir, DefaultUserInstallDir()))
{
    setObjectName(QStringLiteral("FirstStartFrm"));
    setWindowTitle(QStringLiteral("衡素诊疗台 首次使用"));
    setClientSize(kWidth, kHeight);
    QWidget *c = pnlBaseCenter;
    const QString choice = QStringLiteral("QRadioButton, QCheckBox { color: %1; }")
                               .arg(CssColor(colors::text));

    label(c, QStringLiteral("欢迎使用衡素诊疗台。请选择本机的用途："), 30, 16, 480);
    rbLocal = new QRadioButton(QStringLiteral("本诊所单独使用（数据保存在本机）"), c);
    rbLocal->setObjectName(QStringLiteral("rbLocal"));
    rbLocal->setGeometry(30, 50, 480, 28);
    chkDemo = new QCheckBox(QStringLiteral("含示范数据（示范诊所、账号与病历，可先试用）"), c);
    chkDemo->setObjectName(QStringLiteral("chkDemo"));
    chkDemo->setGeometry(56, 80, 460, 28);
    chkDemo->setChecked(true);
    rbCentral = new QRadioButton(QStringLiteral("连锁诊所的工作站（连接中心服务器）"), c);
    rbCentral->setObjectName(QStringLiteral("rbCentral"));
    rbCentral->setGeometry(30, 116, 480, 28);
    for (QWidget *w : {static_cast<QWidget *>(rbLocal), static_cast<QWidget *>(chkDemo),
                       static_cast<QWidget *>(rbCentral)}) {
        w->setFont(fonts::uiFont(10));
        w->setStyleSheet(choice);
    }
    rbLocal->setChecked(true);

    const int lx = 56, ex = 176, ew = kWidth - ex - 40;
    label(c, QStringLiteral("服务器地址"), lx, 152, 110);
    edtHost = edit(c, "edtHost", ex, 152, ew - 110);
    label(c, QStringLiteral("端口"), ex + ew - 100, 152, 40);
    edtPort = edit(c, "edtPort", ex + ew - 56, 152, 56);
    edtPort->setText(QStringLiteral("5432"));
    label(c, QStringLiteral("数据库"), lx, 188, 110);
    edtDatabase = edit(c, "edtDatabase", ex, 188, ew);
    edtDatabase->setText(QStringLiteral("hengsu"));
    label(c, QStringLiteral("数据库账号"), lx, 224, 110);
    edtLogin = edit(c, "edtLogin", ex, 224, ew);
    label(c, QStringLiteral("账号密码"), lx, 260, 110);
    edtPassword = edit(c, "edtPassword", ex, 260, ew);
    edtPassword->setEchoMode(QLineEdit::Password);
    label(c, QStringLiteral("安装密钥"), lx, 296, 110);
    edtKey = edit(c, "edtKey", ex, 296, ew);
    edtKey->setEchoMode(QLineEdit::Password);

    lblFolder = label(c, QString(), 30, 340, kWidth - 60, 40);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setWordWrap(true);
    lblFolder->setFont(fonts::uiFont(9));
    SetTextColor(lblFolder, colors::dimText);
    lblFolder->setText(QStringLiteral("安装位置：") + QDir::toNativeSeparators(m_plan.installDir));

    lblBusy = label(c, QStringLiteral("正在创建，请稍候……"), 30, 386, 260);
    lblBusy->setObjectName(QStringLiteral("lblBusy"));
    lblBusy->hide();
    pnlOk = button(c, "pnlOk", QStringLiteral("开始使用"), kWidth - 270, 392, 110);
    pnlExit = button(c, "pnlExit", QStringLiteral("退出"), kWidth - 140, 392, 100);

    connect(rbLocal, &QRadioButton::toggled, this, &TFirstStartFrm::rbClick);
    connect(rbCentral, &QRadioButton::toggled, this, &TFirstStartFrm::rbClick);
    connect(pnlOk, &TPanel::clicked, this, &TFirstStartFrm::pnlOkClick);
    connect(pnlExit, &TPanel::clicked, this, &TFirstStartFrm::pnlExitClick);
    rbClick();
}

void TFirstStartFrm::rbClick()
{
    const bool central = rbCentral->isChecked();
    chkDemo->setEnabled(!central);
    for (QLineEdit *e : {edtHost, edtPort, edtDatabase, edtLogin, edtPassword, edtKey})
        e->setEnabled(central);
}

void TFirstStartFrm::pnlOkClick()
{
    if (m_runner.isRunning())
        return;
    FirstStartRequest r;
    if (rbCentral->isChecked()) {
        r.kind = FirstStartRequest::Kind::CentralDesk;
        r.host = edtHost->text();
        bool ok = false;
        r.port = edtPort->text().trimmed().toInt(&ok);
        if (!ok)
            r.port = 0;
        r.database = edtDatabase->text();
        r.login = edtLogin->text();
        r.password = edtPassword->text();
        r.keyText = edtKey->text();
    } else {
        r.demo = chkDemo->isChecked();
    }
    if (const QString why = ChkFirstStart(r); !why.isEmpty()) {
        m_sink.showMessage(why);
        return;
    }
    lblBusy->show();
    pnlOk->setEnabled(false);
    m_runner.start(m_plan, r, m_programDir,
                   [this](const FirstStartResult &result) { finished(result); });
}

void TFirstStartFrm::finished(const FirstStartResult &result)
{
    lblBusy->hide();
    pnlOk->setEnabled(true);
    if (!result.ok) {
        m_sink.showMessage(result.message);
        return;
    }
    m_result = result;
    // The account exists only in the new installation: shown this once.
    if (!result.account.isEmpty()) {
        m_sink.showMessage(QStringLiteral("示范账号（只显示这一次，请记下）\n用户名：%1\n密码：%2")
                               .arg(result.account.userName, result.account.password));
    } else if (!result.message.isEmpty()) {
        m_sink.showMessage(result.message);
    }
    accept();
}

void TFirstStartFrm::pnlExitClick()
{
    reject();
}

} // namespace hs
