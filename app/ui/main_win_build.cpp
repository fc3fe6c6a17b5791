#include "app/ui/main_win_frm.h"

#include "consult/core/option_categories.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/dock_host.h"
#include "app/ui/icons.h"
#include "app/ui/pr_tab_bar.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"

#include <QStackedWidget>

namespace hs {

void TMainWinFrm::buildOrders()
{
    pnlAI = new TPanel(this);
    pnlAI->setObjectName(QStringLiteral("pnlAI"));
    dockAI = new TDockHost(QStringLiteral("问诊"), pnlAI);
    dockAI->setObjectName(QStringLiteral("dockAI"));
    pnlSyn = new TPanel(this);
    pnlSyn->setObjectName(QStringLiteral("pnlSyn"));
    dockSyn = new TDockHost(QStringLiteral("辨证结果"), pnlSyn);
    dockSyn->setObjectName(QStringLiteral("dockSyn"));

    pnlPr = new TPanel(this);
    pnlPr->setObjectName(QStringLiteral("pnlPr"));
    pnlPrBar = new TPrTabBar(pnlPr);
    pnlAddFJ = pnlPrBar->pnlAddFJ;
    TActionButtons *actions = pnlPrBar->pnlAIBar;
    imgBtnClear = actions->imgBtnClear;
    imgBtnBL = actions->imgBtnBL;
    imgBtnPRT = actions->imgBtnPRT;
    imgBtnComp = actions->imgBtnComp;
    connect(pnlPrBar, &TPrTabBar::tabActivated, this, &TMainWinFrm::prTabActivatedChange);
    connect(pnlPrBar, &TPrTabBar::secondHerbalShown, m_session,
            [this] { m_session->SetSecondHerbalOpen(true); });
    connect(actions, &TActionButtons::clearClicked, this, &TMainWinFrm::imgBtnClearClick);
    connect(actions, &TActionButtons::recordsClicked, this, &TMainWinFrm::imgBtnBLClick);
    connect(actions, &TActionButtons::printClicked, this, &TMainWinFrm::imgBtnPRTClick);
    connect(actions, &TActionButtons::saveClicked, m_session, &VisitSession::RequestSave);

    pgOper = new QStackedWidget(pnlPr);
    pgOper->setObjectName(QStringLiteral("pgOper"));
    tsFJ1 = new TDockHost(QStringLiteral("处方"), pgOper);
    tsFJ1->setObjectName(QStringLiteral("tsFJ1"));
    tsFJ2 = new TDockHost(QStringLiteral("方剂乙"), pgOper);
    tsFJ2->setObjectName(QStringLiteral("tsFJ2"));
    tsCF = new TDockHost(QStringLiteral("成方"), pgOper);
    tsCF->setObjectName(QStringLiteral("tsCF"));
    tsCZ = new TDockHost(QStringLiteral("理疗/针灸"), pgOper);
    tsCZ->setObjectName(QStringLiteral("tsCZ"));
    tsFZ = new QWidget(pgOper);
    tsFZ->setObjectName(QStringLiteral("tsFZ"));
    for (QWidget *page : std::initializer_list<QWidget *>{tsFJ1, tsFJ2, tsCF, tsCZ, tsFZ})
        pgOper->addWidget(page);
}

void TMainWinFrm::buildOptionPages()
{
    pnlTit = new TPanel(tsFZ);
    pnlTit->setObjectName(QStringLiteral("pnlTit"));
    TPanel **tits[] = {&pnlTit1, &pnlTit2, &pnlTit3, &pnlTit4, &pnlTit5, &pnlTit6, &pnlTit7};
    for (int i = 0; i < 7; ++i) {
        TPanel *t = new TPanel(pnlTit, OptionCategoryName(i + 1));
        t->setObjectName(QStringLiteral("pnlTit%1").arg(i + 1));
        t->setTag(i + 1);
        t->setColor(colors::dialog);
        t->setPointSize(11);
        t->setCursor(Qt::PointingHandCursor);
        connect(t, &TPanel::clicked, this, [this, t] { pnlTitClick(t); });
        connect(t, &TPanel::mouseEntered, t, [t] { t->setColor(colors::region); });
        connect(t, &TPanel::mouseLeft, t, [this, t] {
            t->setColor(t->fontColor() == colors::highlight ? colors::region : colors::dialog);
        });
        *tits[i] = t;
        arrPnlTit[i] = t;
    }
    pg = new QStackedWidget(tsFZ);
    pg->setObjectName(QStringLiteral("pg"));
    struct Page { const char *name; TDockHost **host; };
    const Page pages[] = {{"tsZhusu", &tsZhusu}, {"tsWZ", &tsWZ}, {"tsWenZhi", &tsWenZhi},
                          {"tsSym", &tsSym}, {"tsTongue", &tsTongue}, {"tsPulse", &tsPulse},
                          {"tsGynecology", &tsGynecology}};
    for (int i = 0; i < 7; ++i) {
        auto *host = new TDockHost(OptionCategoryName(i + 1), pg);
        host->setObjectName(QString::fromLatin1(pages[i].name));
        pg->addWidget(host);
        *pages[i].host = host;
    }
    pg->setCurrentWidget(tsSym);
}

} // namespace hs
