#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace hs::rx {

// The visit's symptom chips as the prescriptions need them: the adjustments of
// a formula (GetPrAdjustSym), the herbs' symptom taboos and the points of the
// main symptom. The consultation fills it from its chips; tests fill it by hand.
struct VisitSymptom
{
    QString id;   // plain id, as the chips keep it ("12")
    QString name; // the chip's text
};

struct VisitSymptoms
{
    QList<VisitSymptom> symptoms;
    QString primaryId; // the main symptom's plain id; empty when none

    // Five-digit ids joined by ",", the form of the knowledge rules.
    QString SymIds5() const;
    // The chip name of an id in either form; empty when the visit lacks it.
    QString NameOf(const QString &id) const;
};

// Five-digit form of a symptom id ("12" -> "00012").
QString PadSymId(const QString &id);

// How the prescriptions ask for the current chips.
using VisitSymptomsFn = std::function<VisitSymptoms()>;

// The one confirmation of the safety findings; true: "仍然使用".
using ConfirmFn = std::function<bool(const QString &text)>;

} // namespace hs::rx
