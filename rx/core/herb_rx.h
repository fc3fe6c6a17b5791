#pragma once

#include "engine/taliease.h"
#include "rx/core/age_dose.h"
#include "rx/core/herb_list.h"
#include "data/text/money.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace hs::rx {

// One herb line of a herbal prescription. Free when it has no id.
struct HerbLine
{
    QString id;
    QString name;
    QString dosage; // grams, as typed
    QString unit = QStringLiteral("g");
    QString price;  // unit price text, catalogue precision
    bool shown = false;
    // The clinic's catalogue does not hold this herb (any more): the line keeps
    // its stored name or a placeholder and its stored price, and is marked.
    bool missing = false;
    // The formula's adult dose when the line holds a child's share of it (applied
    // for a child); emptied when the doctor types another dose.
    QString adultDosage;

    bool isFree() const { return id.isEmpty(); }
    bool hasHerb() const { return !id.isEmpty() && !name.trimmed().isEmpty(); }
    // Counts for the amount, the herb count and the record text.
    bool counted() const { return hasHerb() && !dosage.trimmed().isEmpty(); }
};

// Usage selectors of a herbal prescription (剂数, 用法, 频次, 备注, 代煎).
struct HerbUsage
{
    QString day = QStringLiteral("0");
    QString useway = QStringLiteral("口服");
    // The first item of the frequency list, in its words ("分2次服" as the
    // formula panel writes it, never "分两次服" beside it).
    QString fq = QStringLiteral("每日1剂，水煎400ml，分2次服");
    QString remark = QStringLiteral("餐后");
    QString decoction = QStringLiteral("不代煎");
};

// What SetHerbPre did with a herb list: herbs that found no free line, herbs
// already on a line (their line keeps its dosage).
struct HerbAddReport
{
    QStringList notAdded;
    QStringList alreadyThere;
};

// The herbal prescription of one editor ("1" or "2") without its widgets:
// 32 lines, the usage, the amount, the check before saving and the order
// record text that the visit save stores and the restore reads back.
//
// Order record text: number "|" id,dosage,price "|" ... "|" day,useway,fq,remark,decoction
// (empty when no line counts). Typed usage texts keep no "|", "," or "&".
class HerbRx
{
public:
    static constexpr int kLines = 32;
    static constexpr int kShownWhenEmpty = 12;

    HerbRx(const TAlieaseList &catalogue, QString number);

    const QString &number() const { return m_number; }
    const HerbLine &line(int i) const { return m_lines[static_cast<size_t>(i)]; }
    HerbUsage usage;

    // Empties every line, shows the first 12, sets 剂数 to "0"; the other
    // selectors keep their values.
    void Clear();
    // Opens the first free line (shown, emptied); its index, or -1 when all
    // 32 lines hold a herb.
    int GetHerb();
    // Shows one more empty line when every shown line has a name.
    void GetHerbNext();
    bool chkHerbId(const QString &id) const;
    bool ChkHerb() const;

    // Adds herbs to free lines, priced from the catalogue; herbs already on a
    // line are skipped. Herbs past the 32nd line are reported, never dropped
    // silently.
    HerbAddReport SetHerbPre(const QList<HerbItem> &items);
    // Loads a stored order record text after Clear. Returns the ids that the
    // catalogue no longer knows; their lines keep a placeholder name and the
    // stored price, and stay in the next record text.
    QStringList SetHerbRcd(const QString &record);

    // Edits of one line.
    void SetName(int i, const QString &name); // an empty name frees the line
    void SetDosage(int i, const QString &dosage);
    // Marks the lines of these herbs that hold the scaled dose as scaled for a
    // child's age (a line that kept another dose is left alone).
    void MarkScaled(const ScaledDoses &scaled);
    void ClearLine(int i);                    // the delete picture: the line stays, free
    // Puts a catalogue herb on line i in place of its herb; false when another
    // line already holds that herb.
    bool ReplaceLine(int i, const TAliease &herb);
    void ShowLine(int i);

    // 金额: days x the sum of price x dosage over the counted lines whose
    // dosage is a number above 0 and at most 4 decimals. Exact; round at use.
    Money CalaFee() const;
    // Counted lines (HerbCount) and the total weight of shown lines with a
    // name and a dosage (CalaWeight).
    int HerbCount() const;
    QString WeightCaption() const; // "处方(n味/g g)"
    // The message that stops a save or print, or "".
    QString ChkDosage() const;
    QString GetSQL1() const;
    // Herb list text of the counted lines, for the safety checker and printing.
    QList<HerbItem> Items() const;
    // Lines whose dosage is 100 g or more (the editor warns for each).
    static bool IsHeavyDose(const QString &dosage);

    static QString PlaceholderName(const QString &id);

private:
    HerbLine &at(int i) { return m_lines[static_cast<size_t>(i)]; }
    void clearLine(HerbLine &l);

    const TAlieaseList *m_catalogue;
    QString m_number;
    std::array<HerbLine, kLines> m_lines;
};

// Days of a 剂数 text: a whole number, else 0.
int DaysOf(const QString &day);
// A dosage or quantity that may be priced: a number above 0.
bool IsPositiveAmount(const QString &text);

} // namespace hs::rx
