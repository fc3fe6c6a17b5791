#pragma once

#include "consult/core/formula_open.h"
#include "consult/core/herb_groups.h"

#include <QWidget>

class QCheckBox;
class QScrollArea;

namespace hs {

class Launcher;
class TDiseaseItemFra;
class TPanel;
class TPreNameFrame;
class TTabooFrm;

// The result pane (方剂推荐): herb-group rows (组方/名医方) above up to five
// syndrome candidates (经方/时方). A click on a formula or a group row is
// announced for the formula panel; the pane opens nothing of its own.
class TSynFrm : public QWidget
{
    Q_OBJECT
public:
    TSynFrm(Launcher *launcher, QString siteBase, QWidget *parent = nullptr);

    TPanel *pnlSynAITit = nullptr;
    QCheckBox *chkAutoAI = nullptr; // "添加症状时自动推荐方剂", ticked
    TPanel *pnlTJF = nullptr;
    TPanel *pnlTJFTit = nullptr;
    TPreNameFrame *ArrPre[5] = {};
    TPanel *pnlJFTit = nullptr;
    QScrollArea *sbSyn = nullptr;
    QWidget *pnlSynArea = nullptr;
    TDiseaseItemFra *arrSyn[5] = {};

    // The main symptom handed on with a group row (set by the consultation form).
    QString PrimaryId;

    void ClearResult();
    // SetName: fills the next hidden candidate panel; false when all five are shown.
    bool SetName(int id, const QString &name, const QString &score, const QString &symCount,
        int fromType, const QString &pre, const QString &tre, const QString &reference,
        const QString &acuId, const QString &symIds, const QString &modPreId);
    // SetPre: fills the next hidden group row unless the group's formula is
    // shown already; false when none was free.
    bool SetPre(const consult::OfferedGroup &group);
    void SetPreGrpHeight();
    void SetPreTag();
    // GeySynName: the first shown syndrome whose name holds neither "汤证" nor "散证".
    QString GeySynName() const;

    int shownSyndromes() const;
    int shownGroups() const;

    // Opens the precautions window.
    void ShowTaboo(const QString &taboo);

signals:
    // lblPre1Click: a formula of a syndrome was clicked.
    void formulaClicked(const hs::consult::FormulaOpen &open);
    // Pre1lblNameClick: a herb-group row was clicked.
    void groupFormulaClicked(const hs::consult::FormulaOpen &open);
    // chkAutoAI was ticked again: the consultation runs once.
    void autoRunSwitchedOn();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void lblPre1Click(TDiseaseItemFra *item, int row);
    void Pre1lblNameClick(TPreNameFrame *row);
    void imgHelpClick(TDiseaseItemFra *item);
    void Layout();

    Launcher *m_launcher;
    QString m_siteBase;
    TTabooFrm *m_taboo = nullptr;
};

} // namespace hs
