#pragma once

#include "engine/taliease.h"
#include "rx/core/age_dose.h"
#include "rx/core/herb_list.h"
#include "rx/core/ope_order.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace hs::rx {

// A herb tile of the formula panel; free when hidden.
struct PreTile
{
    QString id = QStringLiteral("0");
    QString name;
    QString dosage;
    QString unit;
    qint64 price = 0; // 1/10000 yuan
    bool shown = false;
    // The formula's adult dose when the tile holds a child's share of it; emptied
    // when the doctor types another dose.
    QString adultDosage;
};

// A symptom-based adjustment of the formula.
struct AdjustRow
{
    QString sym;          // matched symptom text
    QString herbNames;    // names shown
    QString adjustHerIds; // herb list text to add
    QString delHerb;      // herb list text whose ids are removed
    QString preId;        // formula swapped in ("" or "0": none)
    QString preName;
    bool shown = false;
    bool applied = false;
    int appliedOrder = 0;

    bool swaps() const { return !preId.isEmpty() && preId != QStringLiteral("0"); }
};

// The formula panel without its widgets: the two tabs of tiles, the
// adjustments and the points. Adjustments are kept as a list of applied rows
// over the base formula, so cancelling one rebuilds the tab from the base (or
// the formula another applied row swapped in) plus the rows still applied.
class FormulaModel
{
public:
    static constexpr int kTiles = 32;
    static constexpr int kRows = 10;
    static constexpr int kPoints = 12;
    static constexpr int kMaxAdjust = 2;
    // Herb list text of a formula id (the alias list's GetherbIds).
    using FormulaHerbsFn = std::function<QString(const QString &preId)>;

    explicit FormulaModel(const TAlieaseList &catalogue);

    std::array<PreTile, kTiles> tab1;
    std::array<PreTile, kTiles> tab2;
    std::array<AdjustRow, kRows> rows;
    QList<OpeItem> points;
    QString gHerbIds;
    QString gHerbIdsSub;
    QString preName;
    QString preSubName;
    QString preNameTmp;
    int pjAddTimes = 0;
    // The patient's age rule: a child's tiles take the share of the formula's adult
    // dose (set before the formula is loaded).
    AgeDose age;

    // Places herbs on tab 1 (a herb already there takes the new dosage), then
    // removes the ids of `remove` and closes the gaps. Returns the names that
    // found no free tile.
    QStringList SetPreItem(const QString &add, const QString &remove);
    // Places herbs on tab 2, skipping names already shown there.
    QStringList SetPreItemSub(const QString &list);
    void MoveHerb();
    void ClearArrHerb();
    // Mode 0 also hides the adjustment rows; mode 1 only un-applies them.
    void ClearPreItem(int mode);
    // Fills the next free adjustment row; false when all 10 are in use.
    bool SetHerbAdjust(const QString &sym, const QString &names, const QString &add,
                       const QString &preId, const QString &preName, const QString &remove);

    enum class Adjust { Applied, Cancelled, Refused };
    // "添加" / "取消" of row r. Refused (the caller shows "最多能添加两组") when
    // two rows are applied already. Returns the names dropped for lack of tiles.
    Adjust AdjustClick(int r, const FormulaHerbsFn &herbsOf, QStringList *dropped = nullptr);

    // Tab captions: "名(n味/g克)".
    QString Caption1() const;
    QString Caption2() const;
    bool Tab2Used() const;

    // Empty when every tile in use has a dosage above 0, else the message.
    QString ChkApply(bool withTab2) const;
    QString List1() const;
    QString List2() const;
    QList<HerbItem> Items1() const;
    QList<HerbItem> Items2() const;
    // The adult doses of the tiles scaled for the child's age, by herb id.
    ScaledDoses Scaled1() const;
    ScaledDoses Scaled2() const;
    // A dose typed into a tile: it is no longer the scaled share.
    void SetTileDosage(bool tab1Tile, int i, const QString &dosage);

    // Points: "id,name" items joined by "|"; at most 12.
    void SetAcu(const QString &list);

    // Everything back to the state of a closed panel.
    void Reset();

private:
    QStringList place(std::array<PreTile, kTiles> &tab, const HerbItem &h, bool byName);
    void setDose(PreTile &t, const QString &adult) const;
    void rebuild(const FormulaHerbsFn &herbsOf, QStringList *dropped);

    const TAlieaseList &m_catalogue;
    int m_applyCounter = 0;
};

} // namespace hs::rx
