#pragma once

#include "rx/core/patent_rx.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTableWidget;

namespace hs {

class TPanel;
namespace rx {
struct RxContext;
}

// The patent-medicine prescription: a grid of five medicines over
// rx::PatentRx with the usage drop-downs and the total. Docks into tsCF.
class TCFFrm : public QWidget
{
    Q_OBJECT
public:
    TCFFrm(rx::RxContext &ctx, QWidget *parent = nullptr);

    enum Col { cNo, cName, cDosage, cUnit, cUseway, cFq, cMeal, cQty, cBigUnit, cPrice, cAmount, cId };

    QTableWidget *sgFmu = nullptr;
    TPanel *pnlLst = nullptr;
    QLineEdit *edtSearchFmu = nullptr;
    TPanel *pnlCloseSearchFmu = nullptr;
    QListWidget *lstHerb = nullptr;
    QComboBox *cbbUFQ = nullptr;
    TPanel *pnlBar = nullptr;
    QLabel *lblFee = nullptr;
    QLabel *lblPrice = nullptr;
    TPanel *pnlSave = nullptr;
    TPanel *pnlPRT = nullptr;
    QMenu *pm1 = nullptr;
    QAction *N1 = nullptr;

    void Init();
    void Clear();
    // A stored order back into the grid (after Clear): rows 1.. in order; rows
    // past the grid's five are left out and returned by name.
    QStringList SetRows(const QList<rx::PatentRow> &rows);
    Money CalaFee();
    Money Fee() const { return m_rx.CalaFee(); }
    int Count() const { return m_rx.Count(); }
    QString ChkDosage() const { return m_rx.ChkDosage(); }
    void SearchFmu(const QString &text);
    void SetOrd();
    const rx::PatentRx &model() const { return m_rx; }

    void lstHerbChoose();
    void N1Click();

signals:
    void changed();
    void saveClicked();
    void printClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refresh();
    void CellSelected(int row, int col);
    void CellEdited(int row, int col);

    rx::RxContext &m_ctx;
    rx::PatentRx m_rx;
    bool m_refreshing = false;
};

} // namespace hs
