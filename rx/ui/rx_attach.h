#pragma once

#include "data/text/money.h"
#include "rx/core/rx_context.h"

#include <QObject>

#include <memory>

namespace hs {

class TCFFrm;
class TMainWinFrm;
class TOpe_MFrm;
class TOpeTreeFrm;
class TPre_mfrm;
class TPreFrm;
namespace rx {
class RxData;
}

// The prescription panels of the main window and what they share. Owned by
// the main window (a child object); found again with Prescriptions(mw).
//
// For the consultation (wired by the lead):
//   SetVisitSymptoms(fn)                the visit's chips (ids, main symptom, names)
//   PreFrm->OpenSyndrome(...) / OpenFormula(FormulaOpen)   the result pane's openers
//   PreFrm  signal syndromeApplied(synId, synName)         Apply adds a syndrome chip
//   OpeTreeFrm signal diseaseChosen(id, name)              a set adds a disease chip (class 11)
// For the visit save and printing:
//   Pre_mfrm1/2->ChkDosage(), ->Fee() (exact; .Fen(), .Yuan()), ->GetSQL1("1"/"2"),
//   Ope_MFrm->ChkDosage(), ->Fee(), ->GetSQL1("4"), CFFrm->ChkDosage(), ->Fee(),
//   ConfirmSafety() once before saving or printing a herbal prescription.
class RxPanels : public QObject
{
    Q_OBJECT
public:
    RxPanels(TMainWinFrm &mw);
    ~RxPanels() override;

    rx::RxContext ctx;
    TPre_mfrm *Pre_mfrm1 = nullptr;
    TPre_mfrm *Pre_mfrm2 = nullptr;
    TCFFrm *CFFrm = nullptr;
    TOpe_MFrm *Ope_MFrm = nullptr;
    TOpeTreeFrm *OpeTreeFrm = nullptr;
    TPreFrm *PreFrm = nullptr;

    void SetVisitSymptoms(rx::VisitSymptomsFn fn) { ctx.symptoms = std::move(fn); }
    // Editor 2 counts while its tab header is shown or it holds herbs.
    bool Editor2InUse() const;
    // Every finding over the herbs of editors 1 and 2, the patent medicines and the visit's chips.
    QList<rx::Finding> Findings() const;
    // True when saving or printing may go on (asks at most once per findings).
    bool ConfirmSafety();
    // The visit save gave this prescription's visit its number: the next
    // patientChanged keeps the confirmations (printing does not ask again).
    void KeepConfirmations() { m_keepConfirmations = true; }
    void ClearAll();
    void RefreshSafety();

private:
    void Wire();

    TMainWinFrm &m_mw;
    std::unique_ptr<rx::RxData> m_data;
    QString m_reason; // the 超量 reason of the last confirmation
    bool m_keepConfirmations = false;
};

// Creates the prescription panels, docks them into the main window and
// connects them to its signals.
RxPanels *AttachPrescriptions(TMainWinFrm &mw);
// The panels attached to this main window, or null.
RxPanels *Prescriptions(TMainWinFrm &mw);

// The confirmation box: "仍然使用" / "返回修改". When the text asks for it, "仍然使用"
// waits for a reason for a dose above the maximum (written into *reason) and for
// the answer that the patient is not pregnant.
bool AskSafety(QWidget *parent, const QString &text, QString *reason = nullptr);

} // namespace hs
