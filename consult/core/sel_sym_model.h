#pragma once

#include "consult/core/sel_sym.h"
#include "engine/taliease.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace hs::consult {

// The selected items of one consultation: five rows of chips with their slot
// limits, the main symptom, mutual exclusion and the symptom codes of a
// diagnosis run. Holds no widget; the consultation form draws it, the visit
// save and restore and the prescription panels read and fill it.
//
// Categories (chip classId): "8" disease; "0", "1", "11" symptoms and history;
// "5" tongue; "6" pulse; "9" TCM diagnosis and "10" syndrome. Chips of a row
// occupy slots from 0 upward without gaps.
class SelSymModel : public QObject
{
    Q_OBJECT
public:
    enum class AddResult {
        Added,
        Removed,     // an option toggle took its chip away
        Duplicate,   // the row holds this item already; nothing changed
        Full,        // the row's last slot is taken; FullMessage tells the user
        Excluded,    // a selected symptom, tongue or pulse excludes it (refused silently)
        SexConflict, // "性别与症状矛盾"
        NoRow,       // the category has no row
    };
    Q_ENUM(AddResult)

    explicit SelSymModel(QObject *parent = nullptr);

    // The alias list whose standard entries complete chips made from an option
    // or a stored id (name, ids, mutex, childTag, gender). The list must live as
    // long as the model; it may grow (a reload appends).
    void setAliases(const TAlieaseList *aliases);

    // Row of a chip category; false for a code that has none.
    static bool RowOfClass(const QString &classId, ChipRow *row);
    static int SlotCount(ChipRow row);         // 6, 30, 20, 10, 5
    static QString FullMessage(ChipRow row);   // "症状数量不能超过30个", ...
    // Where a pick of the symptom search goes: by the entry's classId and the
    // search box's category tag (0 none, 5, 6, 8); false: it adds no chip.
    static bool RouteSearchPick(const QString &classId, int tag, ChipRow *row);
    // Chip classId of a diagnosis search entry: alias type "8" gives "9", "2" gives "10".
    static QString DiagnosisClassOfType(const std::string &types);

    const QList<SelSym> &Chips(ChipRow row) const { return m_rows[static_cast<int>(row)]; }
    int Count() const;
    // Slot of the chip with this id (and classId, when given) in the row, or -1.
    int IndexOf(ChipRow row, const QString &id, const QString &classId = {}) const;
    bool Contains(ChipRow row, const QString &id, const QString &classId = {}) const
    {
        return IndexOf(row, id, classId) >= 0;
    }
    // The chip of an option panel's option, if selected (category by classId).
    bool IsSelected(const QString &classId, const QString &id) const;
    // GetSymCount: the row's last slot holds a chip.
    bool IsFull(ChipRow row) const;
    // GetMutexSym: a symptom, tongue or pulse chip has one of the ids of this
    // mutex list (compared in five-digit form).
    bool GetMutexSym(const QString &mutex) const;

    // AddSelSym: adds a chip to the row of its classId, completed from the
    // standard alias entry; makeMain draws it as the main symptom. Refuses a
    // full row and an item the row holds already (same classId and id).
    AddResult AddSelSym(SelSym chip, bool makeMain = false);
    // Adds a chip by category and id, its name and fields from the alias list
    // (type "8" for classId "9", "2" for "10", "1" for the others). A name given
    // here wins over the alias name.
    AddResult AddSelSymById(const QString &classId, const QString &id,
        const QString &gender = QStringLiteral("3"), bool makeMain = false,
        const QString &name = {});
    // AddSelSym_1: toggles the chip of an option (panel or hint row): refuses an
    // excluded item and one contradicting the patient's sex code (see
    // PatientSexCode); removes the chip when the row holds it, adds it otherwise.
    AddResult AddSelSym_1(const SelSym &option, const QString &sexCode);

    // Del: removes the first chip of the row with this id (and classId, when
    // given) and closes the gap; clears the main symptom when it was that chip.
    bool Del(ChipRow row, const QString &id, const QString &classId = {});
    // Removes every chip and the main symptom.
    void ClearSym();

    // A pick of the symptom search (not the diagnosis list) by the search box's
    // category tag: refuses an excluded item, a category without a row, an item
    // the row holds and a full row (*row tells which, for FullMessage).
    AddResult AddSearchPick(const SelSym &entry, int tag, ChipRow *row = nullptr);

    // What the complaint box changed: chips added or removed, whether any of
    // them was a symptom (not a diagnosis), and why items were left out.
    struct ComplaintChanges
    {
        int changed = 0;
        bool symptoms = false;
        QStringList refused; // no duplicates
    };
    // The complaint box's items in one batch: first removes the chips the text
    // denies (so a row made full by them has room), then adds the recognised
    // items the way a pick does; diagnoses and syndromes as reference chips.
    ComplaintChanges AddComplaintItems(const QList<SelSym> &items, const QList<SelSym> &removals);

    // lblAIClick: makes the chip the main symptom, or takes the mark off when it
    // has it; only symptom and disease chips. Returns false for other rows.
    bool ToggleMain(ChipRow row, int slot);

    // GetPrimaryId: the main symptom's id (set from the first disease chip, then
    // the first symptom chip drawn as main, when none is held); *count is 1 when
    // a main symptom is set or any symptom chip exists, otherwise 0.
    QString GetPrimaryId(int *count = nullptr);
    QString PrimaryId() const { return m_primaryId; }

    // GetCodeList: the five-digit symptom codes of a run: disease ids, then the
    // symptom, tongue and pulse chips' ids (their ids field when set), no duplicates.
    std::vector<std::string> GetCodeList() const;
    // GetSymIds: the five-digit ids of the disease, symptom, tongue and pulse
    // chips, in this order, joined by ",".
    QString GetSymIds() const;

    // Standard alias entry of a symptom id (type "1", stdTag "1"), or null.
    const TAliease *StandardEntry(const QString &id, const std::string &types = "1") const;

    // Several changes announced once (a restore): chipsChanged fires when the
    // outermost batch ends, if anything changed.
    void beginBatch();
    void endBatch();

signals:
    // A row's chips changed (added, removed, moved, main mark).
    void rowChanged(hs::consult::ChipRow row);
    // Any change of the selection, the main symptom included.
    void chipsChanged();

private:
    void changed(ChipRow row);
    void complete(SelSym &chip) const;
    void rebuildIndex() const;

    QList<SelSym> m_rows[kChipRowCount];
    QString m_primaryId;
    const TAlieaseList *m_aliases = nullptr;
    mutable QHash<QString, qsizetype> m_standard; // "type|id" -> index
    mutable size_t m_indexedSize = 0;
    int m_batch = 0;
    bool m_pending = false;
};

} // namespace hs::consult
