#pragma once

#include "engine/taliease.h"
#include "rx/core/age_dose.h"
#include "rx/core/herb_list.h"
#include "rx/core/visit_symptoms.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

namespace hs::rx {

// A herb of a prescription as the checker sees it. editor: "1" or "2" for the
// herbal editors, "3" for a patent medicine (catalogue class "2").
struct SafetyHerb
{
    SafetyHerb() = default;
    SafetyHerb(QString id, QString name, QString dosage, QString editor = QStringLiteral("1"),
               QString adultDosage = {})
        : id(std::move(id))
        , name(std::move(name))
        , dosage(std::move(dosage))
        , editor(std::move(editor))
        , adultDosage(std::move(adultDosage))
    {
    }

    QString id;
    QString name;
    QString dosage;
    QString editor = QStringLiteral("1");
    // Set when the dose was scaled for the child's age from this adult dose.
    QString adultDosage;

    bool patent() const { return editor == QStringLiteral("3"); }
};

struct Finding
{
    enum class Kind {
        Incompatible, // 十八反 / 十九畏
        Toxic,
        Taboo,         // unsuitable for a symptom of the visit (妊娠: 孕妇禁用 / 孕妇慎用)
        PregnancyAsk,  // 孕妇禁用 for a woman of child-bearing age without the 妊娠 chip
        OverUsual,
        OverMax,
        ChildDose,     // an adult dose for a child
        AgeNotGiven,   // no age: a child's dose cannot be checked
        Decoction
    };
    enum class Level { Note, Caution, Warning };
    Kind kind = Kind::Toxic;
    Level level = Level::Caution;
    QStringList herbIds; // the herbs the finding is about (two for a pair; none for the age)
    QString text;        // shown on the line and in the confirmation
    QString rule;        // the rule it applies: 十八反, 十九畏, 孕妇禁用, 孕妇慎用, 超过最大量 ...
    QString key;         // identity for "already confirmed"

    bool needsConfirm() const { return kind != Kind::Decoction; }
    // Order of the confirmation: 0 first (十八反), larger later (超过常用量).
    int Rank() const;
};

// One "仍然使用": what was confirmed, by whom and when. The visit keeps them.
struct Override
{
    QDateTime at;
    QString userId;
    QString userName;
    QString text; // the finding's text with its rule (and the reason given)
    Finding::Kind kind = Finding::Kind::Toxic;
    QStringList herbIds;
    QString reason; // why a dose above the maximum is given (printed on the sheet)
};

// The clinical checks of the herbal prescriptions, over the clinic's catalogue.
// It never blocks: the screens show the findings on the lines and ask once at
// apply, save and print. Catalogue fields read:
//   sbf       ids of catalogue herbs this herb must not be combined with
//             (十八反, 十九畏), separated by ",", "|", "、" or blanks;
//   toxicity  a text such as 有毒, 有小毒, 有大毒 (empty: none); 大毒 is a warning;
//   taboo     plain symptom ids (same separators) for which the herb is unsuitable
//             (妊娠 is one such symptom);
//   pregnancy 禁用 or 慎用 (孕妇禁用, 孕妇慎用), the degree of the 妊娠 taboo;
//   dosage    the usual dose in grams; a dose above it is a caution;
//   useway    the decoction note (先煎, 后下, 包煎, 烊化, 冲服, 另煎) shown on the line.
// A maximum dose comes from MaxDoseFn (grams text, empty when unknown); a dose
// above it is a warning. With the patient's age and sex it also checks a child's
// doses (AgeDose) and asks about pregnancy for a woman of child-bearing age.
class SafetyChecker
{
public:
    using MaxDoseFn = std::function<QString(const QString &herbId)>;

    explicit SafetyChecker(const TAlieaseList &catalogue, MaxDoseFn maxDose = {});
    void setMaxDose(MaxDoseFn maxDose) { m_maxDose = std::move(maxDose); }

    // Every finding over the herbs of both editors (and the patent medicines) and the
    // visit's chips; without a patient no age or pregnancy question is checked.
    QList<Finding> Check(const QList<SafetyHerb> &herbs, const VisitSymptoms &visit,
                         const std::optional<PatientFacts> &patient = std::nullopt) const;

    // The findings about one herb, and their texts for a line's tooltip.
    static QList<Finding> About(const QList<Finding> &all, const QString &herbId);
    static QString Tooltip(const QList<Finding> &about);
    static Finding::Level Worst(const QList<Finding> &about);
    // The confirmation text listing every finding that needs one, the severe ones
    // first, each with its rule; empty: none.
    static QString ConfirmText(const QList<Finding> &all);
    // The confirmation asks whether the patient is pregnant.
    static bool AsksPregnancy(const QList<Finding> &all);

private:
    const TAlieaseList &m_catalogue;
    MaxDoseFn m_maxDose;
};

// The 妊娠期 item of the symptom list (the taboo column names it for the pieces
// forbidden or to be used with care in pregnancy).
inline const QString kPregnancySymptom = QStringLiteral("1296");
// The question of the confirmation when it asks about pregnancy.
QString PregnancyQuestion();

// Asks once for a set of findings: a finding confirmed before (at apply) is not
// asked again at save or print; a new finding asks for the new ones only. Every
// "仍然使用" is kept as overrides until the visit changes (Reset).
class SafetyGate
{
public:
    // True when the prescription may go on: nothing to confirm, everything
    // confirmed before, or the doctor chose "仍然使用".
    bool Pass(const QList<Finding> &findings, const ConfirmFn &confirm);
    void Reset()
    {
        m_confirmed.clear();
        m_overrides.clear();
        m_stored = 0;
    }
    // Who confirms, and the clock; unset: no name and the system time.
    std::function<QString()> userId;
    std::function<QString()> userName;
    std::function<QDateTime()> now;
    // The reason the doctor gave in the confirmation just answered for a dose above
    // the maximum (超量); unset or empty: none given.
    std::function<QString()> reason;
    // The overrides not stored with the visit yet; Stored(n) marks the first n stored.
    QList<Override> overrides() const { return m_overrides.mid(m_stored); }
    void Stored(qsizetype n) { m_stored = std::min(m_stored + n, m_overrides.size()); }
    // Every override since the visit began (stored or not), for the printed sheet.
    const QList<Override> &allOverrides() const { return m_overrides; }

private:
    QSet<QString> m_confirmed;
    QList<Override> m_overrides;
    qsizetype m_stored = 0;
};

// The lines the printed sheet carries for the doses above the maximum of these
// herbs that the doctor confirmed: "超量：制川乌用量6g超过最大量3g；理由：…；医生：李医生"
// (a second signature on the sheet, as prescription rules ask for such a dose).
QStringList OverdoseSheetLines(const QList<Override> &overrides, const QList<HerbItem> &items);

// A dose above the maximum needs the doctor's reason in the confirmation.
bool NeedsReason(const QList<Finding> &asked);
// The marker of the confirmation text that asks for that reason.
QString ReasonRequest();

// Splits an id list of the catalogue fields.
QStringList SplitIds(const QString &text);

} // namespace hs::rx
