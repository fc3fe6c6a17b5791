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
#include "records/ui/records_attach.h"
#include "rx/ui/rx_attach.h"

#include <functional>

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
    QObject::connect(rx->OpeTreeFrm, &TOpeTreeFrm::diseaseChosen, ai, [ai](const QString &id, const QString &name) {
        // The set names the visit's disease only while the symptom row is empty
        // or starts with an earlier set's chip, which it replaces.
        consult::SelSymModel &model = ai->model();
        const QList<consult::SelSym> &syms = model.Chips(consult::ChipRow::Sym);
        if (!syms.isEmpty() && syms.first().classId != QStringLiteral("11"))
            return;
        model.beginBatch();
        if (!syms.isEmpty())
            model.Del(consult::ChipRow::Sym, syms.first().id, QStringLiteral("11"));
        ai->AddSelSym(QStringLiteral("11"), id, name);
        model.endBatch();
        ai->SetEDTSearcPos();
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
    QObject::connect(&mw.session(), &VisitSession::saveRequested, visit, &VisitActions::Save);
    QObject::connect(&mw.session(), &VisitSession::printRequested, visit, &VisitActions::Print);
    // Connected after the panels': the bin has emptied them when this runs.
    QObject::connect(&mw.session(), &VisitSession::visitCleared, visit, &VisitActions::VisitCleared);
    mw.SetUnsavedWork([visit] { return visit->HasUnsavedWork(); });

    // The record windows open a visit (the patient is in the bar already) or
    // import one into the consultation open now.
    RecordsAttachment *records = AttachRecords(mw);
    QObject::connect(records, &RecordsAttachment::visitOpened, visit,
                     [visit](const QString &outpatNum, const QString &table, bool) {
                         visit->OpenVisit(outpatNum, table);
                     });
    QObject::connect(records, &RecordsAttachment::importRequested, visit,
                     [visit, &mw](const QString &outpatNum, const QString &table) {
                         if (!visit->GetItems(outpatNum, table))
                             mw.ShowMessage(QStringLiteral("导入数据失败，请重新导入"));
                     });
}

} // namespace hs
