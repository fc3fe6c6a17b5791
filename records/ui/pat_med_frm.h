#pragma once

#include "app/ui/base_frm.h"
#include "records/core/med_history.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QTextEdit;
class QTimer;

namespace hs {

class TClickLabel;
class TMainWinFrm;
class TMedModFra;
class TPanel;

// "处方记录": a patient's visits of this year or of the previous year as
// cards, the record of the chosen visit, its follow-up result, and the import
// of the visit into the consultation open now.
class TPatMedFrm : public TBaseFrm
{
    Q_OBJECT
public:
    explicit TPatMedFrm(TMainWinFrm &mw, QWidget *parent = nullptr);

    static constexpr int kCards = 15;

    int patId = 0;
    int medId = 0;
    QString outpatNum;

    QLabel *lblYearCaption = nullptr;
    TClickLabel *lblYear1 = nullptr;
    TClickLabel *lblYear2 = nullptr;
    TPanel *pnlCurr = nullptr;
    QScrollArea *sbCards = nullptr;
    TMedModFra *arrMed[kCards] = {};
    QTextEdit *edtMed = nullptr;
    QRadioButton *rb1 = nullptr;
    QRadioButton *rb2 = nullptr;
    QRadioButton *rb3 = nullptr;
    QRadioButton *rb4 = nullptr;
    QRadioButton *rb5 = nullptr;
    QLineEdit *edtOther = nullptr;
    TPanel *pnlImportMed = nullptr;
    TPanel *pnlSave = nullptr;
    TPanel *pnlLoadData = nullptr;
    QTimer *tmr1 = nullptr;

    // Shows the patient's visits, the given one first chosen when listed.
    void Open(int patientId, const QString &visitNum);
    // year 0: this year.
    void GetMedLst(int year);
    void ChooseCard(TMedModFra *card);
    void GetMed1(const MedCard &card);
    void pnlSaveClick();
    void pnlImportMedClick();
    void tmr1Timer();
    void reject() override;
    int shownCards() const;
    const MedCard &chosenCard() const { return m_card; }

signals:
    // The chosen visit's items and orders go into the consultation open now;
    // the main window's current visit stays as it is.
    void importRequested(const QString &outpatNum, int year);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ClearRadio();
    void MoveUnderline(QWidget *label);

    TMainWinFrm &m_mw;
    MedCard m_card;
    int m_year = 0;
};

} // namespace hs
