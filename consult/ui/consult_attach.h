#pragma once

#include <QObject>

namespace hs {

class TAiMainFrm;
class TMainWinFrm;
class TSymOptionFrm;
class TSynFrm;

// The consultation's parts in one main window, for the wiring of other parts:
//   ai->model()                        the chips (consult::SelSymModel): GetSymIds,
//                                      GetCodeList, GetPrimaryId, ClearSym, AddSelSym,
//                                      AddSelSym_1, signal chipsChanged()
//   syn, signal formulaClicked         lblPre1Click: a syndrome's formula
//   syn, signal groupFormulaClicked    Pre1lblNameClick: a herb group
//   ai, signal syndromeChipClicked     lblPreJFClick: a syndrome chip's name
//   ai->AddSynChip(id, name)           a syndrome chip applied from the formula panel
class ConsultationParts : public QObject
{
    Q_OBJECT
public:
    explicit ConsultationParts(QObject *parent) : QObject(parent) {}

    TAiMainFrm *ai = nullptr;
    TSynFrm *syn = nullptr;
    // The option panels by category 1..7 (主诉, 望诊, 闻诊, 问诊, 舌象, 脉象, 妇科);
    // null until first shown (问诊 is made at the first display).
    TSymOptionFrm *options[7] = {};

    // Creates the option panel of a category (1..7) on first use, docks and fills it.
    TSymOptionFrm *OptionPanel(int tag);
    static QString CategoryName(int tag);

private:
    friend ConsultationParts *AttachConsultation(TMainWinFrm &mw);
    TMainWinFrm *m_mw = nullptr;
};

// Creates the consultation form and the result pane, docks them into dockAI and
// dockSyn, creates the option panels as their categories are shown, and
// connects the main window's signals (visitCleared -> ClearSym). Call once,
// right after the main window is created.
ConsultationParts *AttachConsultation(TMainWinFrm &mw);
// The parts attached to this main window, or null.
ConsultationParts *FindConsultation(TMainWinFrm &mw);

} // namespace hs
