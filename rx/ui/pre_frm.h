#pragma once

#include "rx/core/formula_model.h"
#include "rx/core/safety_checker.h"

#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTabWidget;
class QTimer;

namespace hs {

class TAcuFra;
class TClickLabel;
class TOpe_MFrm;
class TPanel;
class TPre_mfrm;
class TPreAdjustFra;
class TPreHerFra;
class WindowDragger;
namespace rx {
struct RxContext;
}

// What an opener of a single formula hands over (the result pane's formula
// line, the recommended herb groups).
struct FormulaOpen
{
    QString synId = QStringLiteral("0");
    QString synName;
    int fromType = 1;   // 1: herbs read from the formula table by preId; 0: herb lists handed in
    QString preId;      // one id, or several separated by ","
    QString preName;
    QString preSubName; // formula 2 of a recommended group
    QString gHerbIds;   // fromType 0: herb list text of formula 1
    QString gHerbIdsSub;
    QString acuIds;     // "id,name" items joined by "|"
    QString acuUseway;
    QString primaryId;  // the main symptom
};

// The formula panel "治疗方剂": a syndrome's reference formulas (list mode) or
// one formula (single mode) with its adjustments and points; "应用本方" fills
// the herbal editors and the treatment order and adds the syndrome chip;
// "与方剂甲合方" adds the herbs to editor 1.
class TPreFrm : public QWidget
{
    Q_OBJECT
public:
    TPreFrm(rx::RxContext &ctx, TPre_mfrm &editor1, TPre_mfrm &editor2, TOpe_MFrm &order,
            QWidget *parent = nullptr);

    // Openers. List mode: the syndrome's reference formulas and all its
    // adjustments. Single mode: one formula and the adjustments the visit's
    // symptoms justify.
    void OpenSyndrome(const QString &synId, const QString &synName, const QString &primaryId);
    void OpenFormula(const FormulaOpen &open);

    // Set by the wiring: show editor 2's tab, bring editor 1's tab to the
    // front, the caption of the combine button ("" hides it).
    std::function<void()> showEditor2;
    std::function<void()> frontEditor1;
    std::function<QString()> combineCaption;

    const rx::FormulaModel &model() const { return m_model; }
    // The syndrome and main symptom of the opening ("0" and empty for a
    // formula opened on its own).
    const QString &openedSynId() const { return SynId; }
    const QString &openedPrimaryId() const { return PrimaryId; }
    bool acuShown() const;
    bool tab2Shown() const;

    void tmr1Timer();
    void lblPreClick(int index);
    void AdjustClick(int row);
    void pnlSaveClick();
    void pnlHFClick();
    void imgCloseClick();

signals:
    // Apply adds the syndrome to the consultation's diagnosis items
    // (class "10", id synId, the name cut before its first "(").
    void syndromeApplied(const QString &synId, const QString &synName);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Init();
    void GetPreBySynId();
    void GetPreHerb();
    void ListAdjust(bool onlyMatched);
    void GetAcu();
    void Refresh();
    QList<rx::Finding> Findings(bool withEditor1) const;
    void ShowDropped(const QStringList &dropped);
    QString HerbsOf(const QString &preId) const;
    void SetTabVisible(QWidget *tab, bool visible);

    // The controls, by the names the window gives them (tests find them so;
    // the tiles and adjustment rows as ArrHer0…, ArrHerbAdjust0…).
    // Fields of the opening.
    QString SynId = QStringLiteral("0");
    QString synName;
    int FromType = 1;
    int PreType = 0;
    QString preId;
    QString acuIds;
    QString acuUseway;
    QString PrimaryId;

    TPanel *pnlTitle = nullptr;
    TPanel *pnlClose = nullptr;
    TClickLabel *imgClose = nullptr;
    TPanel *pnlRelPreLst = nullptr;
    QLabel *lblRelTit = nullptr;
    std::array<TPanel *, 6> ArrLblPre{};
    QTabWidget *pgPR = nullptr;
    QWidget *tsPre1 = nullptr;
    QWidget *tsPre2 = nullptr;
    QWidget *tsAcu = nullptr;
    std::array<TPreHerFra *, rx::FormulaModel::kTiles> ArrHer{};
    std::array<TPreHerFra *, rx::FormulaModel::kTiles> ArrHer_2{};
    QComboBox *cbbDay = nullptr;
    QComboBox *cbbUseway = nullptr;
    QComboBox *cbbFQ = nullptr;
    QComboBox *cbbRemark = nullptr;
    QComboBox *cbbDecoctionRoom = nullptr;
    QComboBox *cbbDay1 = nullptr;
    QComboBox *cbbUseway1 = nullptr;
    QComboBox *cbbFQ1 = nullptr;
    QComboBox *cbbRemark1 = nullptr;
    QComboBox *cbbDecoctionRoom1 = nullptr;
    TPanel *pnlAddjust = nullptr;
    QLabel *lblPreAdjustTit = nullptr;
    QScrollArea *sbAdjust = nullptr;
    std::array<TPreAdjustFra *, rx::FormulaModel::kRows> ArrHerbAdjust{};
    std::array<TAcuFra *, rx::FormulaModel::kPoints> ArrAcu{};
    QLineEdit *edtAcuUseway = nullptr;
    TPanel *pnlBar = nullptr;
    TPanel *pnlSave = nullptr;
    TPanel *pnlHF = nullptr;
    QTimer *tmr1 = nullptr;

    rx::RxContext &m_ctx;
    TPre_mfrm &m_editor1;
    TPre_mfrm &m_editor2;
    TOpe_MFrm &m_order;
    rx::FormulaModel m_model;
    QList<QString> m_refLists;
    WindowDragger *m_dragger = nullptr;
    // The thin border of the window below its title, as the program's dialogs
    // have, so its bottom strip stands apart from the main window behind it.
    std::array<TPanel *, 3> m_border{};
};

} // namespace hs
