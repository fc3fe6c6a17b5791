#pragma once

#include "records/core/visit_list.h"

#include <QWidget>

class QLabel;

namespace hs {

class TClickLabel;
class TPanel;

// One row of the visit list: a visit with its patient, a button that opens
// it, and the visit count that opens the record history.
class TPatModFra : public QWidget
{
    Q_OBJECT
public:
    explicit TPatModFra(QWidget *parent = nullptr);

    static constexpr int kWidth = 980;
    static constexpr int kHeight = 45;

    QLabel *lblName = nullptr;
    QLabel *lblGender = nullptr;
    QLabel *lblAge = nullptr;
    QLabel *lblTel = nullptr;
    QLabel *lblSyn = nullptr;
    QLabel *lblFee = nullptr;
    TClickLabel *lblClinicTimes = nullptr;
    TPanel *pnlBL = nullptr;
    TClickLabel *imgBL1 = nullptr;
    QLabel *lblDate = nullptr;
    TPanel *lblZL = nullptr;

    // The visit shown (PatId, DrId, OutpatNum, address and the rest).
    const VisitListRow &row() const { return m_row; }
    void SetRow(const VisitListRow &row, const QDate &today);
    void Clear();
    void Init();
    void SetCurrent(bool current);

signals:
    void lblZLClick(hs::TPatModFra *row);
    void lblClinicTimesClick(hs::TPatModFra *row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VisitListRow m_row;
    bool m_current = false;
};

} // namespace hs
