#include "app/ui/main_win_frm.h"

#include "app/core/app_env.h"
#include "app/core/launcher.h"
#include "app/ui/colors.h"
#include "app/ui/dock_host.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStackedWidget>

namespace hs {

void TMainWinFrm::LayoutPrBar()
{
    int x = 0;
    for (TPanel *t : arrPnlPr) {
        if (!t->isVisibleTo(pnlPrBar) || t->width() <= 0)
            continue;
        t->setGeometry(x, 6, t->width(), 32);
        x += t->width() + 10;
    }
    if (m_activeTab)
        pnlPrCurr->setGeometry(m_activeTab->x(), 40, m_activeTab->width(), 3);
}

int TMainWinFrm::ActivePrTab() const
{
    return m_activeTab ? m_activeTab->tag() : 1;
}

void TMainWinFrm::ActivatePrTab(TPanel *tab)
{
    m_activeTab = tab;
    pnlPrCurr->setGeometry(tab->x(), 40, tab->width(), 3);
    pnlPrCurr->raise();
    switch (tab->tag()) {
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
    emit prTabActivated(tab->tag());
}

void TMainWinFrm::SetPnlPrBar(int tag)
{
    if (tag == 1) {
        pnlPR1->resize(180, 32);
        pnlPr2->resize(1, 32);
        pnlPr3->resize(1, 32);
        pnlPr4->resize(180, 32);
        pnlPr5->resize(120, 32);
        LayoutPrBar();
        ActivatePrTab(pnlPR1);
    } else if (tag == 2) {
        for (TPanel *t : {pnlPR1, pnlPr2, pnlPr3, pnlPr5})
            t->resize(1, 32);
        LayoutPrBar();
        pnlPr4->move(0, 6);
        ActivatePrTab(pnlPr4);
    }
}

void TMainWinFrm::imgAddFJClick()
{
    const int n = pnlPR1->helpContext();
    pnlPR1->setCaption(n >= 2 ? QStringLiteral("方剂甲(%1)").arg(n) : QStringLiteral("方剂甲"));
    pnlPR1->setHint(QStringLiteral("方剂甲"));
    pnlPr2->setCaption(QStringLiteral("方剂乙"));
    pnlPr2->setHint(QStringLiteral("方剂乙"));
    pnlPr2->resize(pnlPR1->width(), 32);
    pnlPr2->show();
    LayoutPrBar();
    ActivatePrTab(pnlPr2);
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
    pnlPR1->setCaption(QStringLiteral("处方"));
    pnlPr2->setCaption(QStringLiteral("处方"));
    pnlPr3->setCaption(QStringLiteral("成药"));
    pnlPr4->setCaption(QStringLiteral("针灸"));
    ClearPatList();
    ClearPatInfo();
    emit visitCleared();
}

void TMainWinFrm::imgBtnBLClick()
{
    if (PatId == 0) {
        ShowMessage(QStringLiteral("未选择客户"));
        return;
    }
    // The record history window opens here once it exists.
}

void TMainWinFrm::imgBtnPRTClick()
{
    if (imgBtnPRT->hint().isEmpty())
        return;
    emit printRequested(ActivePrTab());
}

void TMainWinFrm::imgBtnCompClick()
{
    emit saveRequested();
}

void TMainWinFrm::edtSChange()
{
    lstS1->clear();
    const QList<LitLine> lines = GetLitLines(m_litIndex, edtS->text());
    for (const LitLine &line : lines) {
        auto *item = new QListWidgetItem(line.name, lstS1);
        item->setData(Qt::UserRole, line.url);
    }
    if (!lines.isEmpty()) {
        pnlS1->show();
        pnlS1->raise();
    }
}

void TMainWinFrm::lstS1DblClick(QListWidgetItem *item)
{
    if (item)
        m_env.launcher->openUrl(item->data(Qt::UserRole).toString());
}

void TMainWinFrm::pnlSCloseClick()
{
    pnlS1->hide();
    edtS->clear();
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
