#include "admin/ui/admin_attach.h"

#include "admin/core/catalogue_initials.h"
#include "admin/core/rights.h"

#include "admin/ui/dp_info_frm.h"
#include "admin/ui/set_param_frm.h"
#include "admin/ui/stats_frm.h"
#include "app/core/app_env.h"
#include "admin/ui/upt_pwd_frm.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <memory>

namespace hs {

namespace {

template <typename Frm> Frm *instance(TMainWinFrm &mw)
{
    if (auto *frm = mw.findChild<Frm *>(QString(), Qt::FindDirectChildrenOnly))
        return frm;
    return new Frm(mw);
}

// Just below the main window's top bar, 5 pixels in from its right edge.
void placeTopRight(TMainWinFrm &mw, QWidget *w)
{
    const int top = mw.TopBar()->height();
    const QPoint at = mw.mapToGlobal(QPoint(mw.width() - w->width() - 5, top));
    w->move(at);
}

} // namespace

TSetParamFrm *SetParamFrm(TMainWinFrm &mw)
{
    return instance<TSetParamFrm>(mw);
}

TUptPwdFrm *UptPwdFrm(TMainWinFrm &mw)
{
    return instance<TUptPwdFrm>(mw);
}

TDpInfoFrm *DpInfoFrm(TMainWinFrm &mw)
{
    return instance<TDpInfoFrm>(mw);
}

TStatsFrm *StatsFrm(TMainWinFrm &mw)
{
    return instance<TStatsFrm>(mw);
}

void AttachAdministration(TMainWinFrm &mw)
{
    // 统计 is offered to the clinic's owner and to those who may see its
    // reports; the account is read once per signed-in user, as the menu opens.
    auto rightsOf = std::make_shared<QString>();
    QObject::connect(mw.FunctionMenu(), &QMenu::aboutToShow, &mw, [&mw, rightsOf] {
        if (*rightsOf == mw.session().UserId())
            return;
        UserRights rights;
        const bool read = GetUserRights(*mw.env().db, mw.session().ShopId(), mw.session().UserId(), &rights);
        mw.MenuAction("N13")->setVisible(read && rights.canSeeStatistics());
        if (read)
            *rightsOf = mw.session().UserId();
    });
    QObject::connect(mw.MenuAction("N13"), &QAction::triggered, &mw, [&mw] {
        TStatsFrm *frm = StatsFrm(mw);
        frm->move(mw.mapToGlobal(QPoint((mw.width() - frm->width()) / 2,
                                        (mw.height() - frm->height()) / 2)));
        frm->Open();
    });
    QObject::connect(mw.MenuAction("N11"), &QAction::triggered, &mw, [&mw] {
        LearnCatalogueWords(mw.session().LstAliases);
        LearnCatalogueWords(mw.session().LstHerbPrice);
        SetParamFrm(mw)->OpenPriceMode();
    });
    QObject::connect(mw.MenuAction("N7"), &QAction::triggered, &mw, [&mw] { SetParamFrm(mw)->OpenStaffMode(); });
    QObject::connect(mw.MenuAction("N2"), &QAction::triggered, &mw, [&mw] {
        TUptPwdFrm *frm = UptPwdFrm(mw);
        placeTopRight(mw, frm);
        frm->show();
        frm->raise();
    });
    QObject::connect(mw.MenuAction("N3"), &QAction::triggered, &mw, [&mw] {
        TDpInfoFrm *frm = DpInfoFrm(mw);
        placeTopRight(mw, frm);
        frm->show();
        frm->raise();
        frm->tmr1->start();
    });
}

} // namespace hs
