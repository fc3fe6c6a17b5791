#include "app/ui/main_win_frm.h"

#include "app/ui/lit_search_box.h"
#include "app/ui/pr_tab_bar.h"

#include "app/core/app_env.h"
#include "app/core/launcher.h"
#include "app/core/visit_draft.h"
#include "app/ui/colors.h"
#include "app/ui/dock_host.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStackedWidget>

namespace hs {

int TMainWinFrm::ActivePrTab() const
{
    return pnlPrBar->ActivePrTab();
}

void TMainWinFrm::ActivatePrTab(TPanel *tab)
{
    pnlPrBar->ActivatePrTab(tab);
}

void TMainWinFrm::prTabActivatedChange(int tag)
{
    switch (tag) {
    case 1:
        pgOper->setCurrentWidget(tsFJ1);
        imgBtnPRT->setHint(QStringLiteral("方剂打印"));
        break;
    case 2:
        pgOper->setCurrentWidget(tsFJ2);
        imgBtnPRT->setHint(QStringLiteral("方剂打印"));
        break;
    case 3:
        pgOper->setCurrentWidget(tsCF);
        // Its own hint: the button would otherwise act only after another tab.
        imgBtnPRT->setHint(QStringLiteral("成方打印"));
        break;
    case 4:
        pgOper->setCurrentWidget(tsCZ);
        imgBtnPRT->setHint(QStringLiteral("针灸打印"));
        break;
    case 5:
        pgOper->setCurrentWidget(tsFZ);
        imgBtnPRT->setHint(QString());
        break;
    }
    emit prTabActivated(tag);
}

void TMainWinFrm::SetPnlPrBar(int tag)
{
    pnlPrBar->SetPnlPrBar(tag);
}

void TMainWinFrm::imgAddFJClick()
{
    pnlPrBar->imgAddFJClick();
}

void TMainWinFrm::pnlTitClick(TPanel *pnl)
{
    // The consultation form takes the focus back here once it is docked.
    if (QWidget *ai = dockAI->docked())
        ai->setFocus();
    TDockHost *pages[] = {tsZhusu, tsWZ, tsWenZhi, tsSym, tsTongue, tsPulse, tsGynecology};
    const int tag = pnl->tag();
    if (tag >= 1 && tag <= 7)
        pg->setCurrentWidget(pages[tag - 1]);
    SetTitBgColor(pnl);
    emit optionCategoryShown(tag);
}

void TMainWinFrm::imgBtnClearClick()
{
    if (HasUnsavedWork() && !m_env.Confirm(ClearWithUnsavedQuestion()))
        return;
    pnlPrBar->ResetCaptions();
    ClearPatList();
    ClearPatInfo();
    m_session->Cleared();
}

void TMainWinFrm::imgBtnBLClick()
{
    if (m_session->PatId() == 0) {
        ShowMessage(QStringLiteral("未选择客户"));
        return;
    }
    m_session->RequestRecords();
}

void TMainWinFrm::imgBtnPRTClick()
{
    if (imgBtnPRT->hint().isEmpty())
        return;
    m_session->RequestPrint(ActivePrTab());
}

const QList<LitEntry> &TMainWinFrm::litIndex() const
{
    return pnlSBox->litIndex();
}

} // namespace hs

namespace hs {

void TMainWinFrm::wheelEvent(QWheelEvent *event)
{
    // The wheel anywhere scrolls the panel of the page in front one line.
    QWidget *page = pgOper->currentWidget();
    if (page == tsFZ) {
        page = pg->currentWidget();
        if (page == tsWenZhi)
            page = nullptr;
    }
    QScrollArea *area = page ? page->findChild<QScrollArea *>() : nullptr;
    if (!area) {
        QWidget::wheelEvent(event);
        return;
    }
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(bar->value() + (event->angleDelta().y() > 0 ? -1 : 1) * bar->singleStep());
    event->accept();
}

} // namespace hs
