#pragma once

#include "app/ui/base_frm.h"
#include "records/core/visit_list.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;

namespace hs {

class TMainWinFrm;
class TPanel;
class TPatModFra;
class TRegAddFrm;

// "就诊记录": the visits of a day, or of the patients a name or phone search
// finds; opens a visit in the main window, the record history, or the
// registration window.
class TRegListFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TRegListFrm(TMainWinFrm &mw, QWidget *parent = nullptr);

    QDateEdit *dp1 = nullptr;
    QLabel *lblTo = nullptr;
    QDateEdit *dp2 = nullptr; // the last day listed
    TPanel *pnlSearch = nullptr;
    TPanel *pnlDJ = nullptr;
    QLineEdit *edtTel = nullptr;
    QLabel *lblFeeHead = nullptr;
    QScrollArea *sb = nullptr;
    TPatModFra *ArrTPatMod[kVisitListRows] = {};
    TPanel *pnlLoadData = nullptr;
    QTimer *tmr1 = nullptr;

    void Init();
    void GetRegList(const QString &name);
    // Opens the visit just registered (its row colours as the current one).
    void GetCurr(const QString &outpatNum);
    void ClearRegList();
    void lblZLClick(TPatModFra *row);
    void lblClinicTimesClick(TPatModFra *row);
    void pnlSearchClick();
    void pnlDJClick();
    void tmr1Timer();
    TRegAddFrm *regAddFrm() const { return m_regAdd; }
    int shownRows() const;

signals:
    // A visit is to be opened for treatment (or reading) in the main window;
    // `registered`: the visit the signed-in user has just registered here.
    void openVisitRequested(const hs::VisitListRow &row, bool registered);
    // A patient's record history is to be opened from this visit.
    void historyRequested(const hs::VisitListRow &row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenRow(TPatModFra *row, bool registered);
    void Layout();
    void LayoutRows();

    TMainWinFrm &m_mw;
    TRegAddFrm *m_regAdd = nullptr;
    QWidget *m_rows = nullptr;
    QList<QLabel *> m_heads;
};

} // namespace hs
