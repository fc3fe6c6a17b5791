#include "app/ui/main_win_frm.h"

#include "app/core/load_status.h"
#include "app/core/version_check.h"
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/patient_bar.h"
#include "app/ui/pr_tab_bar.h"

#include "app/core/app_env.h"
#include "app/core/knowledge_loads.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/dock_host.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "data/db/set_ini.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>

namespace hs {

namespace {

constexpr int kTopHeight = 60;
constexpr int kMargin = 20;
constexpr int kGap = 10;
constexpr int kPatBarHeight = 60;
constexpr int kSynWidth = 450;
constexpr int kPrHeight = 350;
constexpr int kPrBarHeight = 46;
constexpr int kTitWidth = 64;

} // namespace

void TMainWinFrm::SetBgColor()
{
    TActionButtons *actions = pnlPrBar->pnlAIBar;
    for (TPanel *p : {pnlTop, static_cast<TPanel *>(pnlPatInfo), pnlAI, pnlSyn, pnlPr,
                      static_cast<TPanel *>(pnlPrBar), static_cast<TPanel *>(actions), pnlTit,
                      actions->pnlBtnClear, actions->pnlBtnBL, actions->pnlBtnPRT, actions->pnlBtnComp})
        p->setColor(colors::region);
    for (TPanel *t : pnlPrBar->arrPnlPr)
        t->setColor(colors::region);
    for (QStackedWidget *s : {pgOper, pg})
        FillBackground(s, colors::region);
}

void TMainWinFrm::SetTitBgColor(TPanel *pnl)
{
    for (TPanel *t : arrPnlTit) {
        const bool selected = t == pnl;
        t->setColor(selected ? colors::region : colors::dialog);
        t->setFontColor(selected ? colors::highlight : colors::text);
        t->setBold(selected);
    }
}

void TMainWinFrm::LayoutRegions()
{
    if (!pnlPatInfo)
        return;
    const int w = width();
    const int h = height();
    pnlPatInfo->setGeometry(kMargin, kTopHeight + kGap, w - 2 * kMargin, kPatBarHeight);

    pnlPatInfo->LayoutBoxes();

    const int top = pnlPatInfo->geometry().bottom() + 1 + kGap;
    const int colHeight = qMax(200, h - top - kGap);
    pnlSyn->setGeometry(w - kMargin - kSynWidth, top, kSynWidth, colHeight);
    const int aiWidth = qMax(300, w - 2 * kMargin - kSynWidth - kGap);
    const int aiHeight = qMax(60, colHeight - kPrHeight - kGap);
    pnlAI->setGeometry(kMargin, top, aiWidth, aiHeight);
    pnlPr->setGeometry(kMargin, top + aiHeight + kGap, aiWidth, kPrHeight);
    dockAI->setGeometry(pnlAI->rect().adjusted(4, 4, -4, -4));
    dockSyn->setGeometry(pnlSyn->rect().adjusted(4, 4, -4, -4));

    pnlPrBar->setGeometry(0, 0, aiWidth, kPrBarHeight);
    pnlPrBar->pnlAIBar->setGeometry(aiWidth - 4 * 56 - 4, 3, 4 * 56, 40);
    pgOper->setGeometry(0, kPrBarHeight, aiWidth, kPrHeight - kPrBarHeight);
    pnlTit->setGeometry(0, 0, kTitWidth, pgOper->height());
    const int titH = pnlTit->height() / 7;
    for (int i = 0; i < 7; ++i)
        arrPnlTit[i]->setGeometry(0, i * titH, kTitWidth, i == 6 ? pnlTit->height() - 6 * titH : titH);
    pg->setGeometry(kTitWidth, 0, aiWidth - kTitWidth, pgOper->height());
    pnlPrBar->LayoutPrBar();

    pnlLoadData->move((w - pnlLoadData->width()) / 2, (h - pnlLoadData->height()) / 2);
}

void TMainWinFrm::RoundRegions()
{
    QWidget *const regions[] = {pnlAI, pnlSyn, pnlPr, pnlSBox, pnlSBox->pnlS1, pnlLoadData};
    for (QWidget *r : regions)
        hs::SetPnlRgn(r);
    pnlPatInfo->RoundRegions();
    pnlPrBar->pnlAIBar->RoundRegions();
    hs::SetPnlRgn(this);
}

void TMainWinFrm::tmr1Timer()
{
    tmr1->stop();
    SetBgColor();
    LayoutRegions();
    RoundRegions();
    // Consultation, results, editors and option panels dock into their hosts
    // here once they exist; the hosts keep the layout complete meanwhile.
    pg->setCurrentWidget(tsSym);
    SetTitBgColor(pnlTit4);

    // A settings file without a version stands for the running program.
    const QString version = SetIni(m_env.dbDir()).version();
    lblVersion->setText(QStringLiteral("衡素诊疗台 v") + (version.isEmpty() ? RunningVersion() : version));

    // LayoutRegions has centred it.
    pnlLoadData->RunAll();
}

void TMainWinFrm::ReloadCatalogue()
{
    pnlLoadData->lblReHerbClick();
    // A failed read says so where the loads always say it.
    if (pnlLoadData->lblReHerb->tag() != 0) {
        pnlLoadData->show();
        pnlLoadData->raise();
    }
}

KnowledgeLoads::Outcome TMainWinFrm::RunLoad(LoadKind which)
{
    KnowledgeLoads *loads = m_env.loads;
    if (!loads)
        return KnowledgeLoads::Outcome::Error;
    switch (which) {
    // A reload starts from an empty list, so no entry is listed twice.
    case LoadKind::BaseData: {
        m_session->LstAliases.clear();
        const KnowledgeLoads::Outcome outcome = loads->GetAliases(m_session->LstAliases);
        pnlSBox->SetIndex(BuildLitIndex(m_session->LstAliases, m_env.siteBase));
        return outcome;
    }
    case LoadKind::Herb: {
        // Read into a list of its own: a failed reload keeps the list in use.
        TAlieaseList read;
        const KnowledgeLoads::Outcome outcome = loads->GetHerbPriceList(read, m_session->ShopId());
        if (outcome == KnowledgeLoads::Outcome::Done || m_session->LstHerbPrice.empty())
            m_session->LstHerbPrice.swap(read);
        return outcome;
    }
    case LoadKind::AI:
        return loads->LoadData(m_session->DiseaseStuc);
    }
    return KnowledgeLoads::Outcome::Error;
}

} // namespace hs
