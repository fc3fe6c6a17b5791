/*
 * Brings symptom ids to one zero-padded width, so a plain "12" and a padded "00012" match when a
 * visit's symptoms are listed or looked up.
 */
#include "rx/core/visit_symptoms.h"

namespace hs::rx {

QString PadSymId(const QString &id)
{
    const QString t = id.trimmed();
    // Longer ids are never cut; an empty one becomes "00000".
    return t.size() >= 5 ? t : QString(5 - t.size(), QLatin1Char('0')) + t;
}

QString VisitSymptoms::SymIds5() const
{
    QStringList ids;
    for (const VisitSymptom &s : symptoms)
        ids.append(PadSymId(s.id));
    return ids.join(QLatin1Char(','));
}

QString VisitSymptoms::NameOf(const QString &id) const
{
    const QString p = PadSymId(id);
    for (const VisitSymptom &s : symptoms) {
        if (PadSymId(s.id) == p)
            return s.name;
    }
    return {};
}

} // namespace hs::rx
