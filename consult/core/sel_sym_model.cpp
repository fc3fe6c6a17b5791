#include "consult/core/sel_sym_model.h"

#include "data/text/engine_text.h"
#include "consult/core/patient_sex.h"
#include "engine/diagnosis_codes.h"
#include "engine/rule_text.h"

namespace hs::consult {

namespace {

QString pad5(const QString &id)
{
    const QString t = id.trimmed();
    return t.size() >= 5 ? t : t.rightJustified(5, QLatin1Char('0'));
}

} // namespace

SelSymModel::SelSymModel(QObject *parent) : QObject(parent) {}

void SelSymModel::setAliases(const TAlieaseList *aliases)
{
    m_aliases = aliases;
    m_standard.clear();
    m_indexedSize = 0;
}

bool SelSymModel::RowOfClass(const QString &classId, ChipRow *row)
{
    static const QHash<QString, ChipRow> rows{
        {QStringLiteral("8"), ChipRow::Disease}, {QStringLiteral("0"), ChipRow::Sym},
        {QStringLiteral("1"), ChipRow::Sym}, {QStringLiteral("11"), ChipRow::Sym},
        {QStringLiteral("5"), ChipRow::Tongue}, {QStringLiteral("6"), ChipRow::Pulse},
        {QStringLiteral("9"), ChipRow::Diagnosis}, {QStringLiteral("10"), ChipRow::Diagnosis}};
    const auto it = rows.find(classId.trimmed());
    if (it == rows.end())
        return false;
    *row = *it;
    return true;
}

int SelSymModel::SlotCount(ChipRow row)
{
    static const int kSlots[kChipRowCount] = {6, 30, 20, 10, 5};
    return kSlots[static_cast<int>(row)];
}

QString SelSymModel::FullMessage(ChipRow row)
{
    switch (row) {
    case ChipRow::Disease:
        return QStringLiteral("疾病数量不能超过6个");
    case ChipRow::Sym:
        return QStringLiteral("症状数量不能超过30个");
    case ChipRow::Tongue:
        return QStringLiteral("舌苔及舌质数量不能超过20个");
    case ChipRow::Pulse:
        return QStringLiteral("脉象数量不能超过10个");
    case ChipRow::Diagnosis:
        return QStringLiteral("中医诊断或证候数量不能超过5个");
    }
    return {};
}

bool SelSymModel::RouteSearchPick(const QString &classId, int tag, ChipRow *row)
{
    if (classId == QStringLiteral("8") || tag == 8)
        *row = ChipRow::Disease;
    else if (classId == QStringLiteral("0") && tag == 0)
        *row = ChipRow::Sym;
    else if (classId == QStringLiteral("5") || tag == 5)
        *row = ChipRow::Tongue;
    else if (classId == QStringLiteral("6") || tag == 6)
        *row = ChipRow::Pulse;
    else
        return false;
    return true;
}

QString SelSymModel::DiagnosisClassOfType(const std::string &types)
{
    return types == "8" ? QStringLiteral("9") : QStringLiteral("10");
}

int SelSymModel::Count() const
{
    int n = 0;
    for (const QList<SelSym> &r : m_rows)
        n += static_cast<int>(r.size());
    return n;
}

int SelSymModel::IndexOf(ChipRow row, const QString &id, const QString &classId) const
{
    const QList<SelSym> &chips = Chips(row);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        if (chips[i].id == id && (classId.isEmpty() || chips[i].classId == classId))
            return static_cast<int>(i);
    }
    return -1;
}

bool SelSymModel::IsSelected(const QString &classId, const QString &id) const
{
    ChipRow row;
    if (!RowOfClass(classId, &row))
        return false;
    return Contains(row, id, row == ChipRow::Diagnosis ? classId : QString());
}

bool SelSymModel::IsFull(ChipRow row) const
{
    return Chips(row).size() >= SlotCount(row);
}

bool SelSymModel::GetMutexSym(const QString &mutex) const
{
    if (mutex.trimmed().isEmpty())
        return false;
    QStringList excluded;
    for (const QString &m : mutex.split(QLatin1Char(','), Qt::SkipEmptyParts))
        excluded << pad5(m);
    for (ChipRow row : {ChipRow::Sym, ChipRow::Tongue, ChipRow::Pulse}) {
        for (const SelSym &chip : Chips(row)) {
            if (excluded.contains(pad5(chip.id)))
                return true;
        }
    }
    return false;
}

void SelSymModel::rebuildIndex() const
{
    if (!m_aliases || m_indexedSize == m_aliases->size())
        return;
    m_standard.clear();
    for (size_t i = 0; i < m_aliases->size(); ++i) {
        const TAliease &a = (*m_aliases)[i];
        if (a.stdTag != "1" || a.name.empty())
            continue;
        const QString key = qs(a.types) + QLatin1Char('|') + qs(a.id);
        if (!m_standard.contains(key))
            m_standard.insert(key, static_cast<qsizetype>(i));
    }
    m_indexedSize = m_aliases->size();
}

const TAliease *SelSymModel::StandardEntry(const QString &id, const std::string &types) const
{
    rebuildIndex();
    if (!m_aliases)
        return nullptr;
    const auto it = m_standard.find(qs(types) + QLatin1Char('|') + id.trimmed());
    if (it == m_standard.end())
        return nullptr;
    return &(*m_aliases)[static_cast<size_t>(*it)];
}

void SelSymModel::complete(SelSym &chip) const
{
    if (chip.classId == QStringLiteral("9") || chip.classId == QStringLiteral("10")) {
        if (chip.name.trimmed().isEmpty()) {
            if (const TAliease *a = StandardEntry(chip.id, chip.classId == QStringLiteral("9") ? "8" : "2"))
                chip.name = qs(a->name);
        }
        return;
    }
    static const QStringList symptomClasses{QStringLiteral("0"), QStringLiteral("1"),
        QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("8")};
    if (!symptomClasses.contains(chip.classId))
        return;
    const TAliease *a = StandardEntry(chip.id);
    if (!a)
        return;
    if (chip.name.trimmed().isEmpty())
        chip.name = qs(a->name);
    if (chip.ids.isEmpty() || chip.ids == QStringLiteral("0"))
        chip.ids = qs(a->ids);
    if (chip.mutex.isEmpty())
        chip.mutex = qs(a->mutex);
    if (chip.childTag != QStringLiteral("1"))
        chip.childTag = qs(a->childTag);
    if (chip.gender.isEmpty())
        chip.gender = qs(a->gender);
}

SelSymModel::AddResult SelSymModel::AddSelSym(SelSym chip, bool makeMain)
{
    ChipRow row;
    if (!RowOfClass(chip.classId, &row))
        return AddResult::NoRow;
    if (Contains(row, chip.id, row == ChipRow::Diagnosis ? chip.classId : QString()))
        return AddResult::Duplicate;
    if (IsFull(row))
        return AddResult::Full;
    complete(chip);
    chip.primaryTag = QStringLiteral("2");
    chip.main = makeMain && (row == ChipRow::Sym || row == ChipRow::Disease);
    if (chip.main) {
        for (ChipRow r : {ChipRow::Disease, ChipRow::Sym}) {
            for (SelSym &other : m_rows[static_cast<int>(r)])
                other.main = false;
        }
        m_primaryId = chip.id;
    }
    m_rows[static_cast<int>(row)].append(chip);
    changed(row);
    return AddResult::Added;
}

SelSymModel::AddResult SelSymModel::AddSelSymById(const QString &classId, const QString &id,
    const QString &gender, bool makeMain, const QString &name)
{
    SelSym chip;
    chip.classId = classId.trimmed();
    chip.id = id.trimmed();
    chip.gender = gender;
    chip.name = name;
    return AddSelSym(chip, makeMain);
}

SelSymModel::AddResult SelSymModel::AddSelSym_1(const SelSym &option, const QString &sexCode)
{
    ChipRow row;
    if (!RowOfClass(option.classId, &row))
        return AddResult::NoRow;
    const int at = IndexOf(row, option.id, row == ChipRow::Diagnosis ? option.classId : QString());
    if (at >= 0) {
        Del(row, option.id, row == ChipRow::Diagnosis ? option.classId : QString());
        return AddResult::Removed;
    }
    SelSym chip = option;
    complete(chip);
    if (GetMutexSym(chip.mutex))
        return AddResult::Excluded;
    if (!GenderSuits(chip.gender, sexCode))
        return AddResult::SexConflict;
    return AddSelSym(chip);
}

bool SelSymModel::Del(ChipRow row, const QString &id, const QString &classId)
{
    const int at = IndexOf(row, id, classId);
    if (at < 0)
        return false;
    QList<SelSym> &chips = m_rows[static_cast<int>(row)];
    if (chips[at].main || (!m_primaryId.isEmpty() && m_primaryId == chips[at].id
                              && (row == ChipRow::Sym || row == ChipRow::Disease)))
        m_primaryId.clear();
    chips.removeAt(at);
    changed(row);
    return true;
}

void SelSymModel::ClearSym()
{
    beginBatch();
    for (int r = 0; r < kChipRowCount; ++r) {
        if (!m_rows[r].isEmpty()) {
            m_rows[r].clear();
            changed(static_cast<ChipRow>(r));
        }
    }
    if (!m_primaryId.isEmpty()) {
        m_primaryId.clear();
        m_pending = true;
    }
    endBatch();
}

bool SelSymModel::ToggleMain(ChipRow row, int slot)
{
    if (row != ChipRow::Sym && row != ChipRow::Disease)
        return false;
    QList<SelSym> &chips = m_rows[static_cast<int>(row)];
    if (slot < 0 || slot >= chips.size())
        return false;
    const bool makeMain = !chips[slot].main;
    beginBatch();
    for (ChipRow r : {ChipRow::Disease, ChipRow::Sym}) {
        QList<SelSym> &list = m_rows[static_cast<int>(r)];
        bool touched = false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const bool want = makeMain && r == row && i == slot;
            if (list[i].main != want) {
                list[i].main = want;
                touched = true;
            }
        }
        if (touched)
            changed(r);
    }
    m_primaryId = makeMain ? chips[slot].id : QString();
    m_pending = true;
    GetPrimaryId();
    endBatch();
    return true;
}

QString SelSymModel::GetPrimaryId(int *count)
{
    if (m_primaryId.isEmpty()) {
        for (ChipRow r : {ChipRow::Disease, ChipRow::Sym}) {
            for (const SelSym &chip : Chips(r)) {
                if (chip.main) {
                    m_primaryId = chip.id;
                    break;
                }
            }
            if (!m_primaryId.isEmpty())
                break;
        }
    }
    if (count)
        *count = (!m_primaryId.isEmpty() || !Chips(ChipRow::Sym).isEmpty()) ? 1 : 0;
    return m_primaryId;
}

std::vector<std::string> SelSymModel::GetCodeList() const
{
    std::vector<std::string> codes;
    for (const SelSym &chip : Chips(ChipRow::Disease))
        diagnosis::AddSymCodes(codes, chip.id.trimmed().toStdString());
    for (ChipRow r : {ChipRow::Sym, ChipRow::Tongue, ChipRow::Pulse}) {
        for (const SelSym &chip : Chips(r)) {
            const QString value = chip.ids.isEmpty() || chip.ids == QStringLiteral("0") ? chip.id : chip.ids;
            diagnosis::AddSymCodes(codes, value.trimmed().toStdString());
        }
    }
    return codes;
}

QString SelSymModel::GetSymIds() const
{
    QStringList ids;
    for (ChipRow r : {ChipRow::Disease, ChipRow::Sym, ChipRow::Tongue, ChipRow::Pulse}) {
        for (const SelSym &chip : Chips(r))
            ids << pad5(chip.id);
    }
    return ids.join(QLatin1Char(','));
}

void SelSymModel::beginBatch()
{
    ++m_batch;
}

void SelSymModel::endBatch()
{
    if (m_batch > 0 && --m_batch == 0 && m_pending) {
        m_pending = false;
        emit chipsChanged();
    }
}

void SelSymModel::changed(ChipRow row)
{
    emit rowChanged(row);
    if (m_batch > 0) {
        m_pending = true;
        return;
    }
    emit chipsChanged();
}

SelSymModel::AddResult SelSymModel::AddSearchPick(const SelSym &entry, int tag, ChipRow *row)
{
    if (GetMutexSym(entry.mutex))
        return AddResult::Excluded;
    ChipRow r;
    if (!RouteSearchPick(entry.classId, tag, &r))
        return AddResult::NoRow;
    if (row)
        *row = r;
    SelSym chip = entry;
    if (r == ChipRow::Disease)
        chip.classId = QStringLiteral("8");
    else if (r == ChipRow::Tongue)
        chip.classId = QStringLiteral("5");
    else if (r == ChipRow::Pulse)
        chip.classId = QStringLiteral("6");
    if (Contains(r, chip.id))
        return AddResult::Duplicate;
    if (IsFull(r))
        return AddResult::Full;
    return AddSelSym(chip);
}

SelSymModel::ComplaintChanges SelSymModel::AddComplaintItems(
    const QList<SelSym> &items, const QList<SelSym> &removals)
{
    ComplaintChanges c;
    beginBatch();
    for (const SelSym &chip : removals) {
        ChipRow row;
        if (!RowOfClass(chip.classId, &row))
            continue;
        const bool diagnosis = row == ChipRow::Diagnosis;
        if (Del(row, chip.id, diagnosis ? chip.classId : QString())) {
            ++c.changed;
            c.symptoms = c.symptoms || !diagnosis;
        }
    }
    for (const SelSym &item : items) {
        const bool diagnosis = item.classId == QStringLiteral("9") || item.classId == QStringLiteral("10");
        SelSym chip = item;
        if (chip.name.isEmpty()) {
            const std::string type = !diagnosis ? "1" : chip.classId == QStringLiteral("9") ? "8" : "2";
            if (const TAliease *a = StandardEntry(chip.id, type))
                chip.name = qs(a->name);
        }
        ChipRow row;
        const bool known = RowOfClass(chip.classId, &row);
        if (known && IsFull(row) && (!diagnosis || !Contains(row, chip.id, chip.classId))) {
            c.refused << FullMessage(row);
            continue;
        }
        AddResult r;
        if (diagnosis) {
            SelSym d = chip;
            d.name += QStringLiteral(" [参考方案]");
            r = AddSelSym(d);
        } else {
            r = AddSearchPick(chip, 0, &row);
        }
        if (r == AddResult::Full)
            c.refused << FullMessage(row);
        if (r == AddResult::Added) {
            ++c.changed;
            c.symptoms = c.symptoms || !diagnosis;
        } else if (r == AddResult::Excluded) {
            c.refused << QStringLiteral("【%1】与已选症状互斥，未添加").arg(chip.name);
        }
    }
    endBatch();
    c.refused.removeDuplicates();
    return c;
}

} // namespace hs::consult
