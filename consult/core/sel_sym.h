#pragma once

#include <QString>

namespace hs::consult {

// One selected item of the consultation (a chip) or one option of an option
// panel, without its drawing. Ids and codes are text as the alias list holds
// them (plain numbers, no leading zeros).
struct SelSym
{
    QString id;
    QString ids;      // the symptom codes the item stands for ("," between); empty or "0": id
    QString exp;      // not used
    QString childTag; // "1": follow-up inquiry options exist
    QString mutex;    // ids of symptoms that exclude this one ("," between)
    QString classId;  // category code, see ChipRow
    QString gender;   // "1" male only, "2" female only, "3" both
    QString primaryTag = QStringLiteral("2");
    QString name;     // the item's name as shown, without padding or list comma
    bool main = false; // drawn as the main symptom

    // Same item of the same category.
    bool sameItem(const SelSym &other) const { return id == other.id && classId == other.classId; }
};

// The five rows of chips, top to bottom.
enum class ChipRow { Disease = 0, Sym = 1, Tongue = 2, Pulse = 3, Diagnosis = 4 };
inline constexpr int kChipRowCount = 5;

} // namespace hs::consult
