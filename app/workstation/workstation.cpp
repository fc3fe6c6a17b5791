#include "app/workstation/workstation.h"

#include "admin/ui/admin_attach.h"
#include "app/ui/main_win_frm.h"
#include "app/workstation/visit_actions.h"
#include "consult/core/formula_open.h"
#include "consult/core/sel_sym_model.h"
#include "consult/ui/ai_main_frm.h"
#include "consult/ui/consult_attach.h"
#include "consult/ui/syn_frm.h"
#include "rx/ui/ope_tree_frm.h"
#include "rx/ui/pre_frm.h"
#include "rx/ui/rx_attach.h"

namespace hs {

namespace {

FormulaOpen ToFormulaPanel(const consult::FormulaOpen &from)
{
    FormulaOpen to;
    to.synId = from.synId.isEmpty() ? QStringLiteral("0") : from.synId;
    to.synName = from.synName;
    to.fromType = from.fromType;
    to.preId = from.preId;
    to.preName = from.preName;
    to.preSubName = from.preSub;
    to.gHerbIds = from.herIds;
    to.gHerbIdsSub = from.herIdsSub;
    to.acuIds = from.acuIds;
    to.acuUseway = from.acuUseway;
    to.primaryId = from.primaryId;
    return to;
}

// The chips the prescriptions check against: every row but the diagnoses.
rx::VisitSymptoms VisitSymptomsOf(TAiMainFrm *ai)
{
    rx::VisitSymptoms out;
    const consult::SelSymModel &model = ai->model();
    for (consult::ChipRow row : {consult::ChipRow::Disease, consult::ChipRow::Sym,
                                 consult::ChipRow::Tongue, consult::ChipRow::Pulse}) {
        for (const consult::SelSym &chip : model.Chips(row))
            out.symptoms.append({chip.id, chip.name});
    }
    out.primaryId = ai->GetPrimaryId();
    return out;
}

void ConnectConsultationAndPrescriptions(ConsultationParts *consult, RxPanels *rx)
{
    TAiMainFrm *ai = consult->ai;
    TPreFrm *pre = rx->PreFrm;
    QObject::connect(consult->syn, &TSynFrm::formulaClicked, pre,
                     [pre](const consult::FormulaOpen &open) { pre->OpenFormula(ToFormulaPanel(open)); });
    QObject::connect(consult->syn, &TSynFrm::groupFormulaClicked, pre,
                     [pre](const consult::FormulaOpen &open) { pre->OpenFormula(ToFormulaPanel(open)); });
    QObject::connect(ai, &TAiMainFrm::syndromeChipClicked, pre,
                     [pre, ai](const QString &synId, const QString &name) {
                         pre->OpenSyndrome(synId, name, ai->GetPrimaryId());
                     });
    QObject::connect(pre, &TPreFrm::syndromeApplied, ai, &TAiMainFrm::AddSynChip);
    QObject::connect(rx->OpeTreeFrm, &TOpeTreeFrm::diseaseChosen, ai,
                     [ai](const QString &id, const QString &name) {
                         ai->AddSelSym(QStringLiteral("11"), id, name);
                     });
    rx->SetVisitSymptoms([ai] { return VisitSymptomsOf(ai); });
    // The safety findings follow the chips (a taboo symptom added or removed).
    QObject::connect(&ai->model(), &consult::SelSymModel::chipsChanged, rx, &RxPanels::RefreshSafety);
}

} // namespace

void AttachWorkstation(TMainWinFrm &mw)
{
    RxPanels *rx = AttachPrescriptions(mw);
    ConsultationParts *consult = AttachConsultation(mw);
    ConnectConsultationAndPrescriptions(consult, rx);

    AttachAdministration(mw);

    auto *visit = new VisitActions(mw, *consult, *rx);
    QObject::connect(&mw, &TMainWinFrm::saveRequested, visit, &VisitActions::Save);
    QObject::connect(&mw, &TMainWinFrm::printRequested, visit, &VisitActions::Print);
}

} // namespace hs
