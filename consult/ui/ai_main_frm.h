#pragma once

#include "consult/core/herb_groups.h"
#include "consult/core/sel_sym_model.h"

#include <QList>
#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;

namespace hs {

class TClickLabel;
class TComplaintFrm;
class TMainWinFrm;
class TPanel;
class TSelSymFra;
class TSymOptionFrm;
class TSynFrm;
class TTonguePicFrm;

// The consultation area: five rows of chips (diseases, symptoms and history,
// tongue, pulse, TCM diagnoses and syndromes), the symptom and diagnosis
// searches with their result list, the hint row of related symptoms, the tip
// bar and the complaint box ("识别"). Every change of the symptom chips runs
// the diagnosis into the result pane (TSynFrm) unless its chkAutoAI is off.
// The selection itself lives in model(), which other parts read and fill.
class TAiMainFrm : public QWidget
{
    Q_OBJECT
public:
    using AddResult = consult::SelSymModel::AddResult;
    using ChipRow = consult::ChipRow;

    explicit TAiMainFrm(TMainWinFrm &mw, QWidget *parent = nullptr);
    ~TAiMainFrm() override;

    // Title, tip bar and rows.
    TPanel *pnlTitle = nullptr;
    TPanel *pnlComplaint = nullptr; // "识别"
    TPanel *pnlHint1 = nullptr;
    QCheckBox *chkHint = nullptr;   // "不再提示"
    QScrollArea *sbRows = nullptr;
    QWidget *pnlRows = nullptr;
    TPanel *gbDisease = nullptr, *gbSym = nullptr, *gbTongue = nullptr, *gbPulse = nullptr,
           *gbDiagnosis = nullptr;
    QWidget *pnlDisease = nullptr, *pnlSym = nullptr, *pnlTongue = nullptr, *pnlPulse = nullptr,
            *pnlDiagnosis = nullptr;
    QList<TSelSymFra *> ArrDisease, ArrSelSym, ArrTongue, ArrPulse, ArrDiagnosis;
    QLineEdit *edtSearch = nullptr; // symptom search
    QLineEdit *edtSyn = nullptr;    // diagnosis search
    // Result list.
    TPanel *pnlSearch = nullptr;
    QListWidget *LstSym = nullptr;
    TClickLabel *lblCloseSrc = nullptr;
    // Hint row.
    TPanel *pnlHint = nullptr;
    TClickLabel *Image2 = nullptr;
    TSelSymFra *arrlblSym[8] = {};

    int SelSymCount = 0;
    int FromType = 0;
    QString SymIdsPre; // the last run's code text

    consult::SelSymModel &model() { return m_model; }
    const consult::SelSymModel &model() const { return m_model; }
    void setSynFrm(TSynFrm *syn);
    TSynFrm *synFrm() const { return m_syn; }

    void Init();

    // AddSelSym: adds a chip by category and id (name from the alias list
    // unless given); a full row shows its message. Places the search boxes.
    AddResult AddSelSym(const QString &classId, const QString &id, const QString &name = {},
        const QString &gender = QStringLiteral("3"), bool makeMain = false);
    // AddSelSym_1: toggles the chip of an option (option panel, follow-up window, hint row).
    void AddSelSym_1(TSelSymFra *option);
    void Del(ChipRow row, const QString &id);
    // SelectOption: opens the follow-up inquiry window of a chip or option.
    void SelectOption(TSelSymFra *chip);
    std::vector<std::string> GetCodeList() const { return m_model.GetCodeList(); }
    QString GetSymIds() const { return m_model.GetSymIds(); }
    QString GetPrimaryId(int *count = nullptr) { return m_model.GetPrimaryId(count); }
    void SetEDTSearcPos();
    void SetEDTSynPos();
    void ClearSym();
    // Ai: one diagnosis run with main symptom m into the result pane.
    void Ai(const QString &m);
    // A run after a change, unless the result pane's chkAutoAI is off.
    void AutoAi();

    // A syndrome chip applied from the formula panel: one chip per syndrome.
    void AddSynChip(const QString &synId, const QString &name);
    // The complaint box: removes the chips the text denies that the doctor left
    // ticked, adds recognised items the way a pick does; returns how many
    // chips were added or removed (0 and "未选择患者" without a patient).
    int AddComplaintItems(const QList<consult::SelSym> &items,
        const QList<consult::SelSym> &removals = {});

    // Handlers.
    void edtSymNameChange();
    void edtSynChange();
    void LstSymDblClick();
    void lblCloseSrcClick();
    void N2Click(TSelSymFra *chip);
    void lblAIClick(TSelSymFra *chip);
    void lblPreJFClick(TSelSymFra *chip);
    void GetSymHint(const QString &id);
    void Image2Click();
    void chkHintClick();
    void pnlComplaintClick();
    void ShowTonguePicture(TSelSymFra *chip);

    int searchTag() const { return m_searchTag; }
    TSymOptionFrm *hintWindow() const { return m_hintWindow; }
    TTonguePicFrm *tonguePicFrm() const { return m_tonguePic; }
    TComplaintFrm *complaintFrm() const { return m_complaint; }
    // Wires an option panel's options to this form.
    void WireOptions(TSymOptionFrm *panel);

signals:
    // lblPreJFClick: a syndrome chip's name was clicked (formula panel of that syndrome).
    void syndromeChipClicked(const QString &synId, const QString &name);
    // A run drew its results (also an empty one).
    void resultsShown();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AddResult AddPicked(const consult::SelSym &entry, bool diagnosisList, int tag);
    void RefreshRow(ChipRow row);
    void LayoutRows();
    void PlaceSearchList(QLineEdit *box);
    void ShowSearchList();
    void RefreshHintSelection();
    void PlaceHint();
    QList<TSelSymFra *> &Pool(ChipRow row);
    QWidget *ChipPanel(ChipRow row);
    TPanel *RowPanel(ChipRow row);
    int RowHeight(ChipRow row) const;

    TMainWinFrm &m_mw;
    consult::SelSymModel m_model;
    consult::HerbGroupSource m_herbs;
    TSynFrm *m_syn = nullptr;
    TSymOptionFrm *m_hintWindow = nullptr;
    TTonguePicFrm *m_tonguePic = nullptr;
    TComplaintFrm *m_complaint = nullptr;
    std::vector<consult::SelSym> m_hits; // the result list's entries
    int m_searchTag = 0; // 0, or 5, 6, 8 after an option of that category
    int m_listTag = 0;   // 0 symptom list, 10 diagnosis list
    int m_rowHeight[consult::kChipRowCount] = {1, 100, 1, 1, 50};
    bool m_shownOnce = false;
    int m_hintWidth = 0; // what the hint row's chips need
};

} // namespace hs
