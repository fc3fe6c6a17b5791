#pragma once

#include "engine/taliease.h"
#include "rx/core/visit_symptoms.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace hs::rx {

// A herb of a prescription as the checker sees it. editor: "1" or "2".
struct SafetyHerb
{
    QString id;
    QString name;
    QString dosage;
    QString editor = QStringLiteral("1");
};

struct Finding
{
    enum class Kind { Incompatible, Toxic, Taboo, OverUsual, OverMax, Decoction };
    enum class Level { Note, Caution, Warning };
    Kind kind = Kind::Toxic;
    Level level = Level::Caution;
    QStringList herbIds; // the herbs the finding is about (two for a pair)
    QString text;        // shown on the line and in the confirmation
    QString key;         // identity for "already confirmed"

    bool needsConfirm() const { return kind != Kind::Decoction; }
};

// The clinical checks of the herbal prescriptions, over the clinic's catalogue.
// It never blocks: the screens show the findings on the lines and ask once at
// apply, save and print. Catalogue fields read:
//   sbf       ids of catalogue herbs this herb must not be combined with
//             (十八反, 十九畏), separated by ",", "|", "、" or blanks;
//   toxicity  a text such as 有毒, 有小毒, 有大毒 (empty: none); 大毒 is a warning;
//   taboo     plain symptom ids (same separators) for which the herb is unsuitable
//             (妊娠 is one such symptom);
//   dosage    the usual dose in grams; a dose above it is a caution;
//   useway    the decoction note (先煎, 后下, 包煎, 烊化, 冲服, 另煎) shown on the line.
// A maximum dose comes from MaxDoseFn (grams text, empty when unknown); a dose
// above it is a warning.
class SafetyChecker
{
public:
    using MaxDoseFn = std::function<QString(const QString &herbId)>;

    explicit SafetyChecker(const TAlieaseList &catalogue, MaxDoseFn maxDose = {});
    void setMaxDose(MaxDoseFn maxDose) { m_maxDose = std::move(maxDose); }

    // Every finding over the herbs of both editors and the visit's chips.
    QList<Finding> Check(const QList<SafetyHerb> &herbs, const VisitSymptoms &visit) const;

    // The findings about one herb, and their texts for a line's tooltip.
    static QList<Finding> About(const QList<Finding> &all, const QString &herbId);
    static QString Tooltip(const QList<Finding> &about);
    static Finding::Level Worst(const QList<Finding> &about);
    // The confirmation text listing every finding that needs one; empty: none.
    static QString ConfirmText(const QList<Finding> &all);

private:
    const TAlieaseList &m_catalogue;
    MaxDoseFn m_maxDose;
};

// Asks once for a set of findings: a confirmed set is not asked again until a
// new finding appears. Reset when the visit changes.
class SafetyGate
{
public:
    // True when the prescription may go on: nothing to confirm, everything
    // confirmed before, or the doctor chose "仍然使用".
    bool Pass(const QList<Finding> &findings, const ConfirmFn &confirm);
    void Reset() { m_confirmed.clear(); }

private:
    QSet<QString> m_confirmed;
};

// Splits an id list of the catalogue fields.
QStringList SplitIds(const QString &text);

} // namespace hs::rx
