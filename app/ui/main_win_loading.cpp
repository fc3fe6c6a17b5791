#include "app/ui/main_win_frm.h"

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

struct LoadTexts
{
    const char *progress;
    const char *done;
    const char *failed;
};

const LoadTexts kLoadTexts[] = {
    {"读取【基础数据】...", "基础数据  √", "基础数据读取失败[重新读取]"},
    {"读取【中药数据】...", "中药数据  √", "中药数据读取失败[重新读取]"},
    {"读取【AI数据】...", "AI数据  √", "AI数据读取失败[重新读取]"},
};

} // namespace

void TMainWinFrm::SetBgColor()
{
    for (TPanel *p : {pnlTop, pnlPatInfo, pnlAI, pnlSyn, pnlPr, pnlPrBar, pnlAIBar, pnlTit,
                      pnlBtnClear, pnlBtnBL, pnlBtnPRT, pnlBtnComp})
        p->setColor(colors::region);
    for (TPanel *t : arrPnlPr)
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

    // The patient bar: caption, box, caption, box, ... and the save button.
    const QList<QPair<TPanel *, int>> boxes = {
        {pnlPatName, 170}, {pnlGender, 64}, {pnlAge, 64}, {pnlTel, 170}, {pnlAddress, 0}};
    const int saveWidth = 84;
    int fixed = 0;
    for (const auto &b : boxes)
        fixed += b.second + 52 + 18;
    const int addressWidth = qBound(120, pnlPatInfo->width() - fixed - saveWidth - 40, 420);
    int x = 16;
    for (const auto &b : boxes) {
        TPanel *holder = b.first;
        const int bw = b.second ? b.second : addressWidth;
        const auto labels = pnlPatInfo->findChildren<QLabel *>(
            QStringLiteral("lbl") + holder->objectName().mid(3), Qt::FindDirectChildrenOnly);
        if (!labels.isEmpty())
            labels.first()->setGeometry(x, 12, 52, 36);
        x += 52;
        holder->setGeometry(x, 12, bw, 36);
        holder->findChild<QLineEdit *>()->setGeometry(10, 3, bw - 20, 30);
        x += bw + 18;
    }
    pnlBtnSave->setGeometry(x + 4, 12, saveWidth, 36);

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
    pnlAIBar->setGeometry(aiWidth - 4 * 56 - 4, 3, 4 * 56, 40);
    pgOper->setGeometry(0, kPrBarHeight, aiWidth, kPrHeight - kPrBarHeight);
    pnlTit->setGeometry(0, 0, kTitWidth, pgOper->height());
    const int titH = pnlTit->height() / 7;
    for (int i = 0; i < 7; ++i)
        arrPnlTit[i]->setGeometry(0, i * titH, kTitWidth, i == 6 ? pnlTit->height() - 6 * titH : titH);
    pg->setGeometry(kTitWidth, 0, aiWidth - kTitWidth, pgOper->height());
    LayoutPrBar();

    pnlLoadData->move((w - pnlLoadData->width()) / 2, (h - pnlLoadData->height()) / 2);
    if (pnlLst->isVisible())
        LayoutPatList(pnlPatName);
}

void TMainWinFrm::RoundRegions()
{
    QWidget *const regions[] = {pnlPatInfo, pnlAI, pnlSyn, pnlPr, pnlPatName, pnlGender, pnlAge,
                                pnlTel, pnlAddress, pnlBtnSave, pnlBtnClear, pnlBtnBL, pnlBtnPRT,
                                pnlBtnComp, pnlSBox, pnlS1, pnlLoadData};
    for (QWidget *r : regions)
        hs::SetPnlRgn(r);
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

    // LayoutRegions has centred it.
    pnlLoadData->show();
    pnlLoadData->raise();

    const QString version = SetIni(m_env.dbDir()).version();
    if (!version.isEmpty())
        lblVersion->setText(QStringLiteral("衡素诊疗台 v") + version);

    RunLoad(Load::BaseData, false);
    RunLoad(Load::Herb, false);
    RunLoad(Load::AI, false);
    if (lblReBaseData->tag() != 10 && lblReHerb->tag() != 10 && lblAI->tag() != 10)
        pnlLoadData->hide();
}

TClickLabel *TMainWinFrm::LoadLabel(Load which) const
{
    switch (which) {
    case Load::BaseData:
        return lblReBaseData;
    case Load::Herb:
        return lblReHerb;
    case Load::AI:
        return lblAI;
    }
    return lblAI;
}

void TMainWinFrm::RunLoad(Load which, bool reload)
{
    const LoadTexts &texts = kLoadTexts[int(which)];
    lblProUpt->setText(QString::fromUtf8(texts.progress));
    lblProUpt->repaint();

    KnowledgeLoads::Outcome outcome = KnowledgeLoads::Outcome::Error;
    if (KnowledgeLoads *loads = m_env.loads) {
        switch (which) {
        // A reload starts from an empty list, so no entry is listed twice.
        case Load::BaseData:
            LstAliases.clear();
            outcome = loads->GetAliases(LstAliases);
            m_litIndex = BuildLitIndex(LstAliases, m_env.siteBase);
            break;
        case Load::Herb:
            LstHerbPrice.clear();
            outcome = loads->GetHerbPriceList(LstHerbPrice, ShopId);
            break;
        case Load::AI:
            outcome = loads->LoadData(DiseaseStuc);
            break;
        }
    }

    TClickLabel *label = LoadLabel(which);
    switch (outcome) {
    case KnowledgeLoads::Outcome::Done:
        label->setText(QString::fromUtf8(texts.done));
        label->setTag(0);
        break;
    case KnowledgeLoads::Outcome::Error:
        // A reload leaves the label as it was when it fails.
        if (!reload) {
            label->setText(QString::fromUtf8(texts.failed));
            label->setTag(10);
        }
        break;
    case KnowledgeLoads::Outcome::False:
        if (!reload)
            label->setTag(10);
        break;
    }
    if (reload && lblReBaseData->tag() == 0 && lblReHerb->tag() == 0 && lblAI->tag() == 0)
        pnlLoadData->hide();
}

void TMainWinFrm::lblReBaseDataClick()
{
    RunLoad(Load::BaseData, true);
}

void TMainWinFrm::lblReHerbClick()
{
    RunLoad(Load::Herb, true);
}

void TMainWinFrm::lblAIClick()
{
    RunLoad(Load::AI, true);
}

} // namespace hs
