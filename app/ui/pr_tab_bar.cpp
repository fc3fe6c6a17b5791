#include "app/ui/pr_tab_bar.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/icons.h"
#include "app/ui/tclick_label.h"

namespace hs {

TPrTabBar::TPrTabBar(QWidget *parent)
    : TPanel(parent)
{
    setObjectName(QStringLiteral("pnlPrBar"));
    struct Tab { const char *name; const char *caption; const char *hint; TPanel **pnl; };
    const Tab tabs[] = {
        {"pnlPR1", "处方", "处方", &pnlPR1},
        {"pnlPr2", "方剂1", "方剂", &pnlPr2},
        {"pnlPr3", "成方", "成方", &pnlPr3},
        {"pnlPr4", "针灸", "理疗/针灸", &pnlPr4},
        {"pnlPr5", "辅助问诊", "", &pnlPr5},
    };
    for (int i = 0; i < 5; ++i) {
        TPanel *t = new TPanel(this, QString::fromUtf8(tabs[i].caption));
        t->setObjectName(QString::fromLatin1(tabs[i].name));
        t->setHint(QString::fromUtf8(tabs[i].hint));
        t->setTag(i + 1);
        t->setPointSize(11);
        t->setCursor(Qt::PointingHandCursor);
        t->resize(120, 32);
        connect(t, &TPanel::clicked, this, [this, t] { ActivatePrTab(t); });
        connect(t, &TPanel::mouseEntered, t, [t] {
            t->setColor(colors::tabHover);
            t->setFontColor(Qt::black);
        });
        connect(t, &TPanel::mouseLeft, t, [t] {
            t->setColor(colors::region);
            t->setFontColor(colors::text);
        });
        *tabs[i].pnl = t;
        arrPnlPr[i] = t;
    }
    // The second formula tab waits until a second prescription is added.
    pnlPr2->resize(0, 32);
    pnlPr2->hide();
    pnlPrCurr = new TPanel(this);
    pnlPrCurr->setObjectName(QStringLiteral("pnlPrCurr"));
    pnlPrCurr->setColor(colors::highlight);

    pnlAIBar = new TActionButtons(this);

    pnlAddFJ = new TPanel(this, QStringLiteral("添加一组方剂"));
    pnlAddFJ->setObjectName(QStringLiteral("pnlAddFJ"));
    pnlAddFJ->hide();
    m_activeTab = pnlPR1;
}

void TPrTabBar::LayoutPrBar()
{
    int x = 0;
    for (TPanel *t : arrPnlPr) {
        if (!t->isVisibleTo(this) || t->width() <= 0)
            continue;
        t->setGeometry(x, 6, t->width(), 32);
        x += t->width() + 10;
    }
    if (m_activeTab)
        pnlPrCurr->setGeometry(m_activeTab->x(), 40, m_activeTab->width(), 3);
}

int TPrTabBar::ActivePrTab() const
{
    return m_activeTab ? m_activeTab->tag() : 1;
}

void TPrTabBar::ActivatePrTab(TPanel *tab)
{
    m_activeTab = tab;
    pnlPrCurr->setGeometry(tab->x(), 40, tab->width(), 3);
    pnlPrCurr->raise();
    emit tabActivated(tab->tag());
}

void TPrTabBar::SetPnlPrBar(int tag)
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

void TPrTabBar::imgAddFJClick()
{
    const int n = pnlPR1->helpContext();
    pnlPR1->setCaption(n >= 2 ? QStringLiteral("方剂甲(%1)").arg(n) : QStringLiteral("方剂甲"));
    pnlPR1->setHint(QStringLiteral("方剂甲"));
    pnlPr2->setCaption(QStringLiteral("方剂乙"));
    pnlPr2->setHint(QStringLiteral("方剂乙"));
    pnlPr2->resize(pnlPR1->width(), 32);
    pnlPr2->show();
    LayoutPrBar();
    emit secondHerbalShown();
    ActivatePrTab(pnlPr2);
}

void TPrTabBar::ResetCaptions()
{
    pnlPR1->setCaption(QStringLiteral("处方"));
    pnlPr2->setCaption(QStringLiteral("处方"));
    pnlPr3->setCaption(QStringLiteral("成药"));
    pnlPr4->setCaption(QStringLiteral("针灸"));
}

TActionButtons::TActionButtons(QWidget *parent)
    : TPanel(parent)
{
    setObjectName(QStringLiteral("pnlAIBar"));
    struct Action { const char *panel; const char *img; const char *hint; TPanel **pnl; TClickLabel **pic; QPixmap pm; void (TActionButtons::*signal)(); };
    const Action actions[] = {
        {"pnlBtnClear", "imgBtnClear", "清空数据", &pnlBtnClear, &imgBtnClear, icons::clear(26, colors::text), &TActionButtons::clearClicked},
        {"pnlBtnBL", "imgBtnBL", "查看以往病历", &pnlBtnBL, &imgBtnBL, icons::record(26, colors::text), &TActionButtons::recordsClicked},
        {"pnlBtnPRT", "imgBtnPRT", "打印", &pnlBtnPRT, &imgBtnPRT, icons::print(26, colors::text), &TActionButtons::printClicked},
        {"pnlBtnComp", "imgBtnComp", "保存", &pnlBtnComp, &imgBtnComp, icons::save(26, colors::text), &TActionButtons::saveClicked},
    };
    for (int i = 0; i < 4; ++i) {
        const Action &a = actions[i];
        TPanel *p = new TPanel(this);
        p->setObjectName(QString::fromLatin1(a.panel));
        p->setGeometry(i * 56, 0, 50, 40);
        p->setCursor(Qt::PointingHandCursor);
        TClickLabel *img = new TClickLabel(p);
        img->setObjectName(QString::fromLatin1(a.img));
        img->setPixmap(a.pm);
        img->setGeometry(12, 7, 26, 26);
        img->setHint(QString::fromUtf8(a.hint));
        connect(p, &TPanel::mouseEntered, p, [p] { p->setColor(colors::patBox); });
        connect(p, &TPanel::mouseLeft, p, [p] { p->setColor(colors::region); });
        // A click on the picture reaches the panel under it: the panel's
        // click is the button's only action.
        connect(p, &TPanel::clicked, this, a.signal);
        *a.pnl = p;
        *a.pic = img;
    }
    // The print button starts without a page to print.
    imgBtnPRT->setHint(QString());
}

void TActionButtons::RoundRegions()
{
    for (QWidget *r : {pnlBtnClear, pnlBtnBL, pnlBtnPRT, pnlBtnComp})
        hs::SetPnlRgn(r);
}

} // namespace hs
