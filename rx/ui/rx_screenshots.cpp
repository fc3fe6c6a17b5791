#include "rx/ui/rx_screenshots.h"

#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/patient_bar.h"
#include "app/ui/screenshots.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tpanel.h"
#include "rx/core/catalogue.h"
#include "rx/ui/cf_frm.h"
#include "rx/ui/ope_mfrm.h"
#include "rx/ui/pre_frames.h"
#include "rx/ui/pre_frm.h"
#include "rx/ui/pre_mfrm.h"
#include "rx/ui/rx_attach.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QThread>

#include <cstdio>
#include <tuple>

namespace hs {

namespace {

void settle(int ms)
{
    SettleScreens(ms);
}

bool save(QWidget *w, const QDir &dir, const QString &name)
{
    return SaveScreen(w, dir, name);
}

} // namespace

bool RxScreenshots(TMainWinFrm &mw, const QDir &dir)
{
    RxPanels *rx = Prescriptions(mw);
    if (!rx)
        return false;
    bool ok = true;
    // The run answers the safety confirmation itself; the badges stay on the lines.
    const rx::ConfirmFn confirm = rx->ctx.confirm;
    rx->ctx.confirm = [](const QString &) { return true; };
    mw.findChild<TLitSearchBox *>(QStringLiteral("pnlSBox"))->pnlSCloseClick();

    rx->PreFrm->OpenSyndrome(QStringLiteral("1"), QStringLiteral("乳食内积证"), QStringLiteral("203"));
    settle(400);
    const auto *firstAdjustment = rx->PreFrm->findChild<QWidget *>(QStringLiteral("ArrHerbAdjust0"));
    if (firstAdjustment && firstAdjustment->isVisible())
        rx->PreFrm->AdjustClick(0);
    settle(200);
    ok &= save(rx->PreFrm, dir, QStringLiteral("rx_formula.png"));
    rx->PreFrm->pnlSaveClick();
    settle(200);

    // A pair across the formula and a typed herb shows its badge.
    rx->Pre_mfrm1->SetHerbPre(QStringLiteral("304,甘草,6,g|94,甘遂,1,g|150,制附子,15,g"),
                              QStringLiteral("1"));
    rx->Pre_mfrm1->cbbDay->setCurrentText(QStringLiteral("7"));
    settle(200);
    ok &= save(&mw, dir, QStringLiteral("rx_editor1.png"));
    rx->Pre_mfrm2->SetHerbPre(QStringLiteral("251,海藻,12,g|245,浙贝母,9,g|232,法半夏,9,g"),
                              QStringLiteral("2"));
    mw.imgAddFJClick();
    settle(200);
    ok &= save(&mw, dir, QStringLiteral("rx_editor2.png"));

    mw.ActivatePrTab(mw.OrderTabs()->pnlPr3);
    TCFFrm *cf = rx->CFFrm;
    // A signed-up clinic's catalogue starts with the template's herbs only; the
    // picture shows the grid with two of the template's patent medicines.
    if (rx::SearchPatents(mw.session().LstHerbPrice, QStringLiteral("DHW")).isEmpty()) {
        for (const auto &[id, name, pinyin, price] :
             {std::tuple{"2001", "六味地黄丸", "LWDHW", 22.0}, std::tuple{"2003", "杞菊地黄丸", "QJDHW", 24.0}}) {
            TAliease a;
            a.classId = "2";
            a.id = id;
            a.name = name;
            a.pinyin = pinyin;
            a.price = price;
            a.dosage = "8";
            a.units = "丸";
            a.bigUnit = "瓶";
            a.useway = "口服";
            mw.session().LstHerbPrice.push_back(a);
        }
    }
    for (int row = 0; row < 2; ++row) {
        cf->sgFmu->setCurrentCell(row, TCFFrm::cName);
        cf->SearchFmu(row == 0 ? QStringLiteral("LWDH") : QStringLiteral("QJDH"));
        cf->lstHerb->setCurrentRow(0);
        cf->lstHerbChoose();
        if (QTableWidgetItem *qty = cf->sgFmu->item(row, TCFFrm::cQty))
            qty->setText(QString::number(2 - row));
    }
    settle(200);
    ok &= save(&mw, dir, QStringLiteral("rx_patent.png"));

    mw.ActivatePrTab(mw.OrderTabs()->pnlPr4);
    settle(500);
    ok &= save(&mw, dir, QStringLiteral("rx_order.png"));

    // A child of three: the formula's doses are the child's share, each tile and
    // line marked "儿".
    {
        const QString age = mw.session().patient().age;
        mw.findChild<TPatientBar *>(QStringLiteral("pnlPatInfo"))->edtAge->setText(QStringLiteral("3"));
        FormulaOpen o;
        o.synId = QStringLiteral("0");
        o.synName = QStringLiteral("风寒束表证");
        o.fromType = 0;
        o.preName = QStringLiteral("麻黄汤");
        o.gHerbIds = QStringLiteral("1,麻黄,9,g|2,桂枝,6,g|256,苦杏仁,6,g|305,炙甘草,3,g");
        mw.ActivatePrTab(mw.OrderTabs()->pnlPR1);
        rx->PreFrm->OpenFormula(o);
        settle(400);
        ok &= save(rx->PreFrm, dir, QStringLiteral("rx_formula_child.png"));
        rx->PreFrm->pnlSaveClick();
        settle(200);
        ok &= save(&mw, dir, QStringLiteral("rx_editor_child.png"));
        rx->Pre_mfrm1->Clear();
        mw.findChild<TPatientBar *>(QStringLiteral("pnlPatInfo"))->edtAge->setText(age);
    }
    rx->ctx.confirm = confirm;
    return ok;
}

RxScreens::RxScreens(TMainWinFrm &mw)
    : QObject(&mw)
    , m_mw(mw)
{
    setObjectName(QStringLiteral("hs_screenshots"));
}

bool RxScreens::take(const QString &dir)
{
    return RxScreenshots(m_mw, QDir(dir));
}

} // namespace hs
