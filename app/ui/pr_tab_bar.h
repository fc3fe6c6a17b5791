#pragma once

#include "app/ui/tpanel.h"

namespace hs {

class TActionButtons;

// The tab bar over the order pages (`pnlPrBar`): 处方, 方剂, 成方, 针灸 and
// 辅助问诊, the mark under the tab in front, "添加一组方剂" and, at its right
// end, the action buttons. The main window turns its pages on tabActivated.
class TPrTabBar : public TPanel
{
    Q_OBJECT
public:
    explicit TPrTabBar(QWidget *parent);

    TPanel *pnlPR1 = nullptr;
    TPanel *pnlPr2 = nullptr;
    TPanel *pnlPr3 = nullptr;
    TPanel *pnlPr4 = nullptr;
    TPanel *pnlPr5 = nullptr;
    TPanel *arrPnlPr[5] = {};
    TPanel *pnlPrCurr = nullptr;
    TPanel *pnlAddFJ = nullptr;
    TActionButtons *pnlAIBar = nullptr;

    void SetPnlPrBar(int tag);
    void ActivatePrTab(TPanel *tab);
    int ActivePrTab() const; // 1..5
    void imgAddFJClick();
    void LayoutPrBar();
    // Back to the captions of a new visit.
    void ResetCaptions();

signals:
    void tabActivated(int tag);
    // The second herbal order's tab (方剂乙) was opened.
    void secondHerbalShown();

private:
    TPanel *m_activeTab = nullptr;
};

// The four action buttons: clear, record history, print, save.
class TActionButtons : public TPanel
{
    Q_OBJECT
public:
    explicit TActionButtons(QWidget *parent);

    TPanel *pnlBtnClear = nullptr;
    TPanel *pnlBtnBL = nullptr;
    TPanel *pnlBtnPRT = nullptr;
    TPanel *pnlBtnComp = nullptr;
    class TClickLabel *imgBtnClear = nullptr;
    class TClickLabel *imgBtnBL = nullptr;
    class TClickLabel *imgBtnPRT = nullptr;
    class TClickLabel *imgBtnComp = nullptr;

    void RoundRegions();

signals:
    void clearClicked();
    void recordsClicked();
    void printClicked();
    void saveClicked();
};

} // namespace hs
