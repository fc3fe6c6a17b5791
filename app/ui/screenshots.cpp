#include "app/ui/screenshots.h"

#include "app/core/visit_draft.h"

#include "app/core/app_env.h"
#include "app/ui/first_start_frm.h"
#include "app/ui/login_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/msg_box_frm.h"
#include "app/ui/pat_info_mod_fra.h"
#include "app/ui/tpanel.h"
#include "rx/print/print_screens.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace hs {

namespace {

void settle(int ms = 200)
{
    SettleScreens(ms);
}

bool save(QWidget *w, const QDir &dir, const QString &name)
{
    return SaveScreen(w, dir, name);
}

} // namespace

void SettleScreens(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool SaveScreen(QWidget *w, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    const bool ok = w->grab().save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

namespace {

void typeInto(TPatientBar &bar, QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->setText(text);
    if (box == bar.edtPatName)
        bar.edtPatNameChange();
    else if (box == bar.edtTel)
        bar.edtTelChange();
    else if (box == bar.edtAddress)
        bar.edtAddressChange();
    else
        bar.PatBoxChange(box);
}

} // namespace

int RunScreenshots(const AppEnv &env, TMainWinFrm &mainWin, const QStringList &args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: hengsu-screens OUT_DIR\n");
        return 2;
    }
    QDir dir(args.first());
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args.first()));
        return 1;
    }
    const QString user = qEnvironmentVariable("HENGSU_DEMO_USER");
    const QString password = qEnvironmentVariable("HENGSU_DEMO_PASSWORD");
    bool ok = true;

    TLoginFrm login(env, &mainWin);
    login.show();
    settle();
    ok &= save(&login, dir, QStringLiteral("login.png"));
    login.edtNameClick();
    login.findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(user);
    login.edtPwdClick();
    login.findChild<QLineEdit *>(QStringLiteral("edtPwd"))->setText(password);
    settle(50);
    ok &= save(&login, dir, QStringLiteral("login_filled.png"));

    TMsgBoxFrm *box = TMsgBoxFrm::instance();
    box->setMessage(QStringLiteral("用户名或密码错误"));
    box->show();
    settle();
    ok &= save(box, dir, QStringLiteral("message.png"));
    // A question before the doctor's work is lost: two buttons, two lines.
    box->setMessage(CloseWithUnsavedQuestion());
    box->setQuestion(true);
    settle();
    ok &= save(box, dir, QStringLiteral("message_question.png"));
    box->setQuestion(false);
    box->hide();

    login.pnlLoginClick();
    settle(300);
    if (!mainWin.isVisible()) {
        std::fprintf(stderr, "login failed; set HENGSU_DEMO_USER and HENGSU_DEMO_PASSWORD\n");
        return 1;
    }
    // The offscreen screen is small; show the window at a workstation's size.
    mainWin.setGeometry(0, 0, 1600, 900);
    settle(500);
    mainWin.findChild<TLoadPanel *>(QStringLiteral("pnlLoadData"))->hide();
    ok &= save(&mainWin, dir, QStringLiteral("main.png"));

    TPatientBar &bar = *mainWin.findChild<TPatientBar *>(QStringLiteral("pnlPatInfo"));
    typeInto(bar, bar.edtPatName, QStringLiteral("王阿姨"));
    typeInto(bar, bar.edtAge, QStringLiteral("56"));
    typeInto(bar, bar.edtTel, QStringLiteral("13812345678"));
    typeInto(bar, bar.edtAddress, QStringLiteral("城南路18号"));
    settle();
    ok &= save(&mainWin, dir, QStringLiteral("patient_new.png"));
    bar.SavePatInfo();
    bar.ClearPatInfo();
    typeInto(bar, bar.edtPatName, QString());

    typeInto(bar, bar.edtTel, QStringLiteral("5678"));
    settle();
    ok &= save(&mainWin, dir, QStringLiteral("patient_search.png"));
    if (bar.ArrPatInfo[0]->isVisibleTo(bar.pnlLst))
        bar.PatInfoModFraBtnJZClick(bar.ArrPatInfo[0]);
    settle();
    ok &= save(&mainWin, dir, QStringLiteral("patient_bar.png"));
    ok &= SavePrintPreviewScreens(dir.path(), env, &mainWin,
        { mainWin.session().ShopName(), mainWin.session().outpatNum(),
            mainWin.session().patient().name, mainWin.session().patient().gender,
            mainWin.session().patient().age, bar.edtTel->text(), mainWin.session().UserName() });

    mainWin.ActivatePrTab(mainWin.OrderTabs()->pnlPr5);
    QLineEdit *literature = mainWin.findChild<QLineEdit *>(QStringLiteral("edtS"));
    literature->setFocus();
    literature->setText(QStringLiteral("GZ"));
    settle();
    ok &= save(&mainWin, dir, QStringLiteral("options_literature.png"));

    // The docked subsystems picture their own windows (a child "hs_screenshots" with take(dir)).
    for (QObject *part : mainWin.findChildren<QObject *>(QStringLiteral("hs_screenshots"))) {
        bool taken = false;
        QMetaObject::invokeMethod(part, "take", Q_RETURN_ARG(bool, taken), Q_ARG(QString, dir.path()));
        ok &= taken;
    }

    // The first start of a program folder without an installation.
    TFirstStartFrm first(env.programDir, *env.sink);
    first.show();
    settle();
    ok &= save(&first, dir, QStringLiteral("first_start.png"));
    return ok ? 0 : 1;
}

} // namespace hs
