#include "admin/ui/admin_screenshots.h"

#include "admin/ui/add_goods_frm.h"
#include "admin/ui/admin_attach.h"
#include "admin/ui/dp_info_frm.h"
#include "admin/ui/reg_units_frm.h"
#include "admin/ui/set_param_frm.h"
#include "admin/ui/stats_frm.h"
#include "admin/ui/upt_pwd_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/screenshots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>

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

int RunAdminScreenshots(const AppEnv &env, TMainWinFrm &mw, const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    const QDir dir(args.first());
    bool ok = true;

    mw.MenuAction("N11")->trigger();
    TSetParamFrm *set = SetParamFrm(mw);
    settle(400);
    QTableWidget *herbs = set->findChild<QTableWidget *>(QStringLiteral("sgHerbLst"));
    if (herbs && herbs->rowCount() > 1) {
        herbs->item(0, HerbColPrice)->setText(QStringLiteral("0.08"));
        herbs->setCurrentCell(1, HerbColName); // the edited cell shows its marker
    }
    settle();
    ok &= save(set, dir, QStringLiteral("settings_herb.png"));
    set->pnlAddGoodsClick();
    settle();
    if (auto *add = set->findChild<TAddGoodsFrm *>()) {
        add->edtName->setText(QStringLiteral("当归（酒）"));
        add->edtPrice->setText(QStringLiteral("0.35"));
        add->edtSpec->setText(QStringLiteral("饮片"));
        settle();
        ok &= save(add, dir, QStringLiteral("add_goods.png"));
        add->hide();
    }
    if (auto *pages = set->findChild<QTabWidget *>(QStringLiteral("pg")))
        pages->setCurrentWidget(set->findChild<QWidget *>(QStringLiteral("tsOpePriceSet")));
    settle(300);
    ok &= save(set, dir, QStringLiteral("settings_ope.png"));
    set->hide();

    mw.MenuAction("N7")->trigger();
    settle(300);
    set->sgUserClick(0);
    settle();
    ok &= save(set, dir, QStringLiteral("settings_staff.png"));
    set->hide();

    mw.MenuAction("N3")->trigger();
    settle(300);
    ok &= save(DpInfoFrm(mw), dir, QStringLiteral("dp_info.png"));
    DpInfoFrm(mw)->hide();

    mw.MenuAction("N2")->trigger();
    TUptPwdFrm *pwd = UptPwdFrm(mw);
    pwd->edtPwd_old->setText(QStringLiteral("old-password"));
    settle();
    ok &= save(pwd, dir, QStringLiteral("upt_pwd.png"));
    pwd->hide();

    // The clinic's figures of this year (the demo visits), page by page.
    TStatsFrm *stats = StatsFrm(mw);
    stats->Open();
    stats->cbbPeriod->setCurrentIndex(3);
    stats->pnlQueryClick();
    const QStringList pages{QStringLiteral("stats_visits.png"), QStringLiteral("stats_income.png"),
                            QStringLiteral("stats_rank.png")};
    for (int i = 0; i < pages.size(); ++i) {
        stats->pgStats->setCurrentIndex(i);
        settle(300);
        ok &= save(stats, dir, pages.at(i));
    }
    stats->hide();

    ShowRegUnits(env, &mw);
    settle();
    if (auto *reg = mw.findChild<TRegUnitsFrm *>()) {
        reg->edtName->setText(QStringLiteral("仁和堂中医馆"));
        reg->edtAddr->setText(QStringLiteral("城南路18号"));
        reg->edtcon->setText(QStringLiteral("李医生"));
        reg->edtTel->setText(QStringLiteral("13912345678"));
        reg->edtPWD->setText(QStringLiteral("secret-1"));
        settle();
        ok &= save(reg, dir, QStringLiteral("reg_units.png"));
        reg->hide();
    }
    return ok ? 0 : 1;
}

} // namespace hs
