#include "app/workstation/visit_actions.h"

#include "app/core/app_env.h"
#include "app/core/visit_save.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/patient_bar.h"
#include "consult/core/sel_sym_model.h"
#include "consult/record/consult_text.h"
#include "consult/record/patent_record.h"
#include "consult/record/visit_record.h"
#include "consult/ui/ai_main_frm.h"
#include "consult/ui/consult_attach.h"
#include "consult/ui/syn_frm.h"
#include "data/db/message_sink.h"
#include "data/text/clock.h"
#include "data/text/engine_text.h"
#include "rx/core/catalogue.h"
#include "rx/core/herb_rx.h"
#include "rx/core/ope_order.h"
#include "rx/core/patent_rx.h"
#include "rx/core/rx_data.h"
#include "rx/print/print_rp_frm.h"
#include "rx/print/print_sheet.h"
#include "rx/ui/cf_frm.h"
#include "rx/ui/ope_mfrm.h"
#include "rx/ui/pre_mfrm.h"
#include "rx/ui/rx_attach.h"

#include <QLineEdit>

namespace hs {

namespace {

ConsultSelection SelectionOf(const consult::SelSymModel &model)
{
    ConsultSelection out;
    const auto copy = [&model](consult::ChipRow row, QList<VisitChip> &into) {
        for (const consult::SelSym &c : model.Chips(row))
            into.append({c.classId, c.id, c.name, c.gender.isEmpty() ? QStringLiteral("3") : c.gender,
                         c.main});
    };
    copy(consult::ChipRow::Disease, out.diseases);
    copy(consult::ChipRow::Sym, out.symptoms);
    copy(consult::ChipRow::Tongue, out.tongues);
    copy(consult::ChipRow::Pulse, out.pulses);
    copy(consult::ChipRow::Diagnosis, out.diagnoses);
    return out;
}

QList<PatentLine> PatentLinesOf(const rx::PatentRx &model)
{
    QList<PatentLine> lines;
    for (int r = 0; r < rx::PatentRx::kRows; ++r) {
        const rx::PatentRow &row = model.row(r);
        if (!row.holds())
            continue;
        lines.append({row.id, row.dosage, row.unit, row.useway, row.fq, row.meal, row.qty,
                      row.bigUnit, row.price});
    }
    return lines;
}

VisitOrderPart HerbalPart(const TPre_mfrm *editor, const QString &number)
{
    if (editor->HerbCount() == 0)
        return {};
    return {editor->ChkDosage(), editor->GetSQL1(number), editor->Fee()};
}

} // namespace

VisitActions::VisitActions(TMainWinFrm &mw, ConsultationParts &consult, RxPanels &rx)
    : QObject(&mw)
    , m_mw(mw)
    , m_session(mw.session())
    , m_consult(consult)
    , m_rx(rx)
{
    setObjectName(QStringLiteral("VisitActions"));
}

VisitSaveInput VisitActions::Input() const
{
    VisitSaveInput in;
    in.shopId = m_session.ShopId();
    in.userId = m_session.UserId();
    in.patientUnsaved = m_session.patientUnsaved();
    in.patName = m_session.patient().name;
    in.patId = m_session.PatId();
    in.outpatNum = m_session.outpatNum();
    const ConsultSelection selection = SelectionOf(m_consult.ai->model());
    in.symIds = GetMed(selection).symIds;
    in.tcmDisease = GetMed_1(selection);
    in.herbal1 = HerbalPart(m_rx.Pre_mfrm1, QStringLiteral("1"));
    in.herbal2 = HerbalPart(m_rx.Pre_mfrm2, QStringLiteral("2"));
    if (m_rx.CFFrm->Count() > 0)
        in.patent = {m_rx.CFFrm->ChkDosage(), PatentRecordText(PatentLinesOf(m_rx.CFFrm->model())),
                     m_rx.CFFrm->Fee()};
    if (m_rx.Ope_MFrm->ItemCount() > 0)
        in.treatment = {m_rx.Ope_MFrm->ChkDosage(), m_rx.Ope_MFrm->GetSQL1(QStringLiteral("4")),
                        m_rx.Ope_MFrm->Fee()};
    if (in.outpatNum.isEmpty())
        in.shownEarlier = m_draft.ShownEarlier();
    return in;
}

bool VisitActions::Save()
{
    const AppEnv &env = m_mw.env();
    VisitSaveInput in = Input();
    in.confirmNewVisit = [&env](const QString &question) { return env.Confirm(question); };
    in.confirmFindings = [this] { return m_rx.ConfirmSafety(); };
    in.pendingOverrides = [this] {
        QList<VisitOverride> list;
        for (const rx::Override &o : m_rx.ctx.gate.overrides())
            list.append({o.at, o.userId, o.userName, o.text});
        return list;
    };
    in.overridesStored = [this](qsizetype n) { m_rx.ctx.gate.Stored(n); };
    const VisitSaveResult result = SaveVisit(*env.db, *env.sink, *env.clock, in);
    if (!result.saved())
        return false;
    m_draft.MarkStored(VisitDraft::ContentOf(in));
    m_draft.SetShownEarlier({});
    if (result.outpatNum != m_session.outpatNum()) {
        m_rx.KeepConfirmations();
        m_session.SetOutpatNum(result.outpatNum);
    }
    return true;
}

bool VisitActions::OpenVisit(const QString &outpatNum, const QString &table)
{
    RestoredVisit visit;
    if (!GetItems(outpatNum, table, &visit))
        return false;
    m_draft.MarkStored(VisitDraft::ContentOf(Input()));
    // Only the current visit is written by the next save; any other is read.
    const bool current = !m_session.outpatNum().isEmpty() && m_session.outpatNum() == outpatNum;
    m_draft.SetShownEarlier(current ? QDate() : visit.row.wrDate.date());
    return true;
}

bool VisitActions::HasUnsavedWork() const
{
    return m_draft.Unsaved(VisitDraft::ContentOf(Input()));
}

void VisitActions::VisitCleared()
{
    m_draft.MarkStored(VisitDraft::ContentOf(Input()));
    m_draft.SetShownEarlier({});
}

void VisitActions::Print(int tab)
{
    const AppEnv &env = m_mw.env();
    PrintSheet sheet;
    sheet.clinicName = m_session.ShopName();
    sheet.outpatNum = m_session.outpatNum();
    sheet.visitDate = VisitDateOfNumber(m_session.outpatNum());
    if (!sheet.visitDate.isValid())
        sheet.visitDate = env.clock->today();
    sheet.patName = m_session.patient().name;
    sheet.gender = m_session.patient().gender;
    sheet.age = m_session.patient().age;
    sheet.tel = m_session.patient().tel;
    sheet.diagnosis = GetMed_1(SelectionOf(m_consult.ai->model()));
    sheet.doctor = m_session.UserName();
    sheet.printedAt = env.clock->now();
    if (m_session.PatId() == 0) {
        env.sink->showMessage(QStringLiteral("未选择客户"));
        return;
    }

    QString check;
    if (tab == 1 || tab == 2) {
        const TPre_mfrm *editor = tab == 1 ? m_rx.Pre_mfrm1 : m_rx.Pre_mfrm2;
        if (editor->HerbCount() == 0) {
            env.sink->showMessage(QStringLiteral("处方中没有药物"));
            return;
        }
        check = editor->ChkDosage();
        if (check.isEmpty() && !m_rx.ConfirmSafety())
            return;
        sheet.title = QStringLiteral("处方");
        // The decoction notes the editor shows on its lines go to the pharmacy too.
        const QList<rx::Finding> findings = m_rx.Findings();
        for (const rx::HerbItem &h : editor->model().Items()) {
            QString note;
            for (const rx::Finding &f : rx::SafetyChecker::About(findings, h.id)) {
                if (f.kind == rx::Finding::Kind::Decoction)
                    note = f.text;
            }
            sheet.items.append(HerbalSheetItem(h.name, h.dosage, h.unit, note));
        }
        const rx::HerbUsage &u = editor->model().usage;
        sheet.usage = {HerbalSheetUsage(u.day, u.useway, u.fq, u.remark, u.decoction)};
        // Doses above the maximum: the reason with the doctor's name (a second signature).
        sheet.usage += rx::OverdoseSheetLines(m_rx.ctx.gate.allOverrides(), editor->model().Items());
        sheet.fee = editor->Fee().YuanText();
    } else if (tab == 3) {
        if (m_rx.CFFrm->Count() == 0) {
            env.sink->showMessage(QStringLiteral("处方中没有药物"));
            return;
        }
        check = m_rx.CFFrm->ChkDosage();
        sheet.title = QStringLiteral("处方");
        int n = 0;
        for (int r = 0; r < rx::PatentRx::kRows; ++r) {
            const rx::PatentRow &row = m_rx.CFFrm->model().row(r);
            if (!row.holds())
                continue;
            ++n;
            sheet.items += PatentSheetItems(QString::number(n), row.name, row.qty, row.bigUnit,
                                            row.dosage, row.unit, row.useway, row.fq);
        }
        sheet.fee = m_rx.CFFrm->Fee().YuanText();
    } else if (tab == 4) {
        if (m_rx.Ope_MFrm->ItemCount() == 0) {
            env.sink->showMessage(QStringLiteral("没有治疗项目"));
            return;
        }
        check = m_rx.Ope_MFrm->ChkDosage();
        sheet.title = QStringLiteral("针灸单");
        const rx::OpeOrder &order = m_rx.Ope_MFrm->model();
        for (int i = 0; i < rx::OpeOrder::kLines; ++i) {
            const rx::OpeLine &line = order.line(i);
            if (line.counted())
                sheet.items.append({line.name, line.count + QStringLiteral("次")});
        }
        sheet.usage = TreatmentSheetUsage(order.method);
        sheet.fee = m_rx.Ope_MFrm->Fee().YuanText();
    } else {
        return;
    }
    if (!check.isEmpty()) {
        env.sink->showMessage(check);
        return;
    }
    PrintDialogEnv printEnv;
    printEnv.programDir = env.programDir;
    printEnv.dbDir = env.dbDir();
    printEnv.sink = env.sink;
    printEnv.clock = env.clock;
    ShowPrintRPFrm(sheet, printEnv, &m_mw);
}

bool VisitActions::GetItems(const QString &outpatNum, const QString &table)
{
    RestoredVisit visit;
    return GetItems(outpatNum, table, &visit);
}

bool VisitActions::GetItems(const QString &outpatNum, const QString &table, RestoredVisit *read)
{
    const AppEnv &env = m_mw.env();
    RestoredVisit &visit = *read;
    // Read and parse first: a failed read loses no unsaved work.
    if (!LoadVisit(*env.db, *env.sink, m_session.LstAliases, m_session.ShopId(), outpatNum, &visit, table))
        return false;

    m_rx.ClearAll();
    consult::SelSymModel &model = m_consult.ai->model();
    model.beginBatch();
    model.ClearSym();
    const QList<VisitChip> *rows[] = {&visit.selection.diseases, &visit.selection.symptoms,
                                      &visit.selection.tongues, &visit.selection.pulses,
                                      &visit.selection.diagnoses};
    for (const QList<VisitChip> *row : rows) {
        for (VisitChip chip : *row) {
            // A treatment set's chip is kept as a symptom item with the set's id;
            // its name is the set's, and it is a set's chip again.
            if (row == &visit.selection.symptoms && chip.name.isEmpty() && m_rx.ctx.data) {
                const QString setName = m_rx.ctx.data->GetOpeSetName(chip.id);
                if (!setName.isEmpty()) {
                    chip.classId = QStringLiteral("11");
                    chip.name = setName;
                }
            }
            model.AddSelSymById(chip.classId, chip.id, chip.gender, chip.main, chip.name);
        }
    }
    model.endBatch();
    // No diagnosis runs after a restore; the results of the consultation that
    // was open are not this visit's, so they go.
    if (m_consult.syn)
        m_consult.syn->ClearResult();

    if (!visit.orders.herbal1.isEmpty())
        m_rx.Pre_mfrm1->SetHerbRcd(visit.orders.herbal1);
    if (!visit.orders.herbal2.isEmpty()) {
        m_mw.imgAddFJClick();
        m_rx.Pre_mfrm2->SetHerbRcd(visit.orders.herbal2);
    }
    if (!visit.orders.patent.isEmpty()) {
        QList<rx::PatentRow> rows;
        for (const PatentLine &l : ParsePatentRecord(visit.orders.patent)) {
            rx::PatentRow row;
            row.id = l.id;
            const TAliease *e = rx::FindItem(m_session.LstHerbPrice, l.id, rx::kPatentClass);
            row.name = e ? qs(e->name) : QStringLiteral("（已停用）");
            row.dosage = l.dosage;
            row.unit = l.unit;
            row.useway = l.useway;
            row.fq = l.frequency;
            row.meal = l.meal;
            row.qty = l.quantity;
            row.bigUnit = l.bigUnit;
            row.price = l.price;
            rows.append(row);
        }
        m_rx.CFFrm->SetRows(rows);
    }
    if (!visit.orders.treatment.isEmpty())
        m_rx.Ope_MFrm->SetOpe(visit.orders.treatment);
    m_rx.Pre_mfrm1->CalaFee();
    m_rx.Pre_mfrm2->CalaFee();
    m_rx.CFFrm->CalaFee();
    m_rx.Ope_MFrm->CalaFee();
    if (!visit.skipped.isEmpty())
        env.sink->showMessage(QStringLiteral("以下记录项目无法识别，未导入：")
                              + visit.skipped.join(QStringLiteral("、")));
    return true;
}

VisitActions *Visit(TMainWinFrm &mw)
{
    return mw.findChild<VisitActions *>(QStringLiteral("VisitActions"), Qt::FindDirectChildrenOnly);
}

} // namespace hs
