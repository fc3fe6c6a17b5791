#include "rx/core/formula_model.h"

#include "rx/core/catalogue.h"
#include "data/text/money.h"

#include <algorithm>

namespace hs::rx {

FormulaModel::FormulaModel(const TAlieaseList &catalogue)
    : m_catalogue(catalogue)
{
}

void FormulaModel::setDose(PreTile &t, const QString &adult) const
{
    const QString scaled = ScaleDose(adult, age);
    t.dosage = scaled;
    t.adultDosage = scaled != adult ? adult : QString();
}

namespace {

ScaledDoses scaledOf(const std::array<PreTile, FormulaModel::kTiles> &tab)
{
    ScaledDoses r;
    for (const PreTile &t : tab) {
        if (t.shown && !t.adultDosage.isEmpty())
            r.insert(t.id, {t.dosage, t.adultDosage});
    }
    return r;
}

} // namespace

ScaledDoses FormulaModel::Scaled1() const
{
    return scaledOf(tab1);
}

ScaledDoses FormulaModel::Scaled2() const
{
    return scaledOf(tab2);
}

void FormulaModel::SetTileDosage(bool tab1Tile, int i, const QString &dosage)
{
    PreTile &t = (tab1Tile ? tab1 : tab2)[static_cast<size_t>(i)];
    if (t.dosage != dosage)
        t.adultDosage.clear();
    t.dosage = dosage;
}

QStringList FormulaModel::place(std::array<PreTile, kTiles> &tab, const HerbItem &h, bool byName)
{
    for (PreTile &t : tab) {
        if (!t.shown)
            continue;
        if (byName ? t.name == h.name : t.id == h.id) {
            if (!byName)
                setDose(t, h.dosage);
            return {};
        }
    }
    for (PreTile &t : tab) {
        if (t.shown)
            continue;
        t.shown = true;
        t.id = h.id;
        t.name = h.name;
        setDose(t, h.dosage);
        t.unit = h.unit;
        t.price = ItemPrice(m_catalogue, h.id, kHerbClass);
        return {};
    }
    return {h.name};
}

QStringList FormulaModel::SetPreItem(const QString &add, const QString &remove)
{
    QStringList dropped;
    for (const HerbItem &h : ParseHerbList(add))
        dropped += place(tab1, h, false);
    // A removal list may carry ids alone; take the first field of every item.
    for (const QString &item : remove.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString id = item.section(QLatin1Char(','), 0, 0);
        for (PreTile &t : tab1) {
            if (t.shown && t.id == id)
                t = PreTile();
        }
    }
    if (!remove.isEmpty())
        MoveHerb();
    return dropped;
}

QStringList FormulaModel::SetPreItemSub(const QString &list)
{
    QStringList dropped;
    for (const HerbItem &h : ParseHerbList(list))
        dropped += place(tab2, h, true);
    return dropped;
}

void FormulaModel::MoveHerb()
{
    QList<PreTile> kept;
    for (const PreTile &t : tab1) {
        if (t.shown)
            kept.append(t);
    }
    ClearArrHerb();
    for (qsizetype i = 0; i < kept.size(); ++i)
        tab1[static_cast<size_t>(i)] = kept[i];
}

void FormulaModel::ClearArrHerb()
{
    tab1.fill(PreTile());
}

void FormulaModel::ClearPreItem(int mode)
{
    tab1.fill(PreTile());
    tab2.fill(PreTile());
    for (AdjustRow &r : rows) {
        if (mode == 0)
            r = AdjustRow();
        r.applied = false;
    }
    pjAddTimes = 0;
    preNameTmp.clear();
}

bool FormulaModel::SetHerbAdjust(const QString &sym, const QString &names, const QString &add,
                                 const QString &preId, const QString &name, const QString &remove)
{
    for (AdjustRow &r : rows) {
        if (r.shown)
            continue;
        r = AdjustRow();
        r.shown = true;
        r.sym = sym;
        r.herbNames = name.isEmpty() ? names : name + QStringLiteral("加 ") + names;
        r.adjustHerIds = add;
        r.delHerb = remove;
        r.preId = preId;
        r.preName = name;
        return true;
    }
    return false;
}

void FormulaModel::rebuild(const FormulaHerbsFn &herbsOf, QStringList *dropped)
{
    QList<const AdjustRow *> applied;
    for (const AdjustRow &r : rows) {
        if (r.applied)
            applied.append(&r);
    }
    std::sort(applied.begin(), applied.end(),
              [](const AdjustRow *a, const AdjustRow *b) { return a->appliedOrder < b->appliedOrder; });
    QString base = gHerbIds;
    preNameTmp.clear();
    for (const AdjustRow *r : applied) {
        if (r->swaps() && herbsOf) {
            base = herbsOf(r->preId);
            preNameTmp = r->preName;
        }
    }
    ClearArrHerb();
    QStringList lost = SetPreItem(base, {});
    for (const AdjustRow *r : applied)
        lost += SetPreItem(r->adjustHerIds, r->delHerb);
    pjAddTimes = static_cast<int>(applied.size());
    if (dropped)
        *dropped = lost;
}

FormulaModel::Adjust FormulaModel::AdjustClick(int r, const FormulaHerbsFn &herbsOf,
                                               QStringList *dropped)
{
    AdjustRow &row = rows[static_cast<size_t>(r)];
    if (row.applied) {
        row.applied = false;
        rebuild(herbsOf, dropped);
        return Adjust::Cancelled;
    }
    if (pjAddTimes >= kMaxAdjust)
        return Adjust::Refused;
    if (row.swaps()) {
        // A swapped formula replaces what the rows of the same symptom built.
        for (AdjustRow &other : rows) {
            if (&other != &row && other.sym == row.sym)
                other.applied = false;
        }
    }
    row.applied = true;
    row.appliedOrder = ++m_applyCounter;
    if (row.swaps()) {
        rebuild(herbsOf, dropped);
    } else {
        const QStringList lost = SetPreItem(row.adjustHerIds, row.delHerb);
        pjAddTimes += 1;
        if (dropped)
            *dropped = lost;
    }
    return Adjust::Applied;
}

namespace {

QString caption(const QString &name, const std::array<PreTile, FormulaModel::kTiles> &tab)
{
    int n = 0;
    qint64 g = 0;
    for (const PreTile &t : tab) {
        if (!t.shown)
            continue;
        ++n;
        const std::optional<qint64> d = ParseFixed(t.dosage);
        if (d && *d > 0)
            g += *d;
    }
    return QStringLiteral("%1(%2味/%3克)").arg(ShortTabName(name)).arg(n).arg((g + kFixedScale / 2) / kFixedScale);
}

QList<HerbItem> items(const std::array<PreTile, FormulaModel::kTiles> &tab)
{
    QList<HerbItem> r;
    for (const PreTile &t : tab) {
        if (t.shown)
            r.append({t.id, t.name, t.dosage, t.unit});
    }
    return r;
}

} // namespace

QString FormulaModel::Caption1() const
{
    return caption(preNameTmp.isEmpty() ? preName : preNameTmp, tab1);
}

QString FormulaModel::Caption2() const
{
    return caption(preSubName, tab2);
}

bool FormulaModel::Tab2Used() const
{
    for (const PreTile &t : tab2) {
        if (t.shown)
            return true;
    }
    return false;
}

QString FormulaModel::ChkApply(bool withTab2) const
{
    QList<const std::array<PreTile, kTiles> *> tabs{&tab1};
    if (withTab2)
        tabs.append(&tab2);
    for (const auto *tab : tabs) {
        for (const PreTile &t : *tab) {
            if (!t.shown)
                continue;
            const std::optional<qint64> d = ParseFixed(t.dosage);
            if (!d)
                return t.name + QStringLiteral("剂量只能为数字");
            if (*d <= 0)
                return t.name + QStringLiteral("剂量必须大于0");
        }
    }
    return {};
}

QList<HerbItem> FormulaModel::Items1() const
{
    return items(tab1);
}

QList<HerbItem> FormulaModel::Items2() const
{
    return items(tab2);
}

QString FormulaModel::List1() const
{
    return JoinHerbList(Items1());
}

QString FormulaModel::List2() const
{
    return JoinHerbList(Items2());
}

void FormulaModel::SetAcu(const QString &list)
{
    points.clear();
    if (list.isEmpty())
        return;
    for (const QString &item : list.split(QLatin1Char('|'))) {
        if (points.size() >= kPoints)
            break;
        const qsizetype comma = item.indexOf(QLatin1Char(','));
        if (comma <= 0)
            continue;
        points.append({item.left(comma), item.mid(comma + 1)});
    }
}

void FormulaModel::Reset()
{
    ClearPreItem(0);
    gHerbIds.clear();
    gHerbIdsSub.clear();
    preNameTmp.clear();
    points.clear();
    age = AgeDose();
}

} // namespace hs::rx
