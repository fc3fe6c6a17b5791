#include "tests/knowledge/dose_lint.h"

#include <QSet>

namespace hs::knowledge_test {

QStringList CheckDosesWithinMax(const QList<DoseLine> &lines, const QHash<QString, double> &maxById)
{
    QStringList faults;
    for (const DoseLine &l : lines) {
        const auto max = maxById.constFind(l.herbId);
        if (max == maxById.cend() || *max <= 0 || l.dose <= *max)
            continue;
        if (l.note.contains(l.herbName + QStringLiteral("超量：")))
            continue;
        faults.append(QStringLiteral("%1: %2 %3 g is above its maximum %4 g and no \"%2超量：\" "
                                     "reason is given")
                          .arg(l.where, l.herbName)
                          .arg(l.dose)
                          .arg(*max));
    }
    return faults;
}

QStringList CheckFormulaSynonyms(const QList<FormulaNames> &formulas)
{
    QStringList faults;
    QHash<QString, const FormulaNames *> byName;
    for (const FormulaNames &f : formulas) {
        byName.insert(f.name, &f);
        for (const QString &s : f.synonyms) {
            if (!byName.contains(s))
                byName.insert(s, &f);
        }
    }
    for (const FormulaNames &f : formulas) {
        for (const QString &s : f.synonyms) {
            const FormulaNames *owner = byName.value(s);
            if (owner && owner != &f)
                faults.append(QStringLiteral("%1: synonym %2 of %3 is also the name of %4")
                                  .arg(f.where, s, f.name, owner->name));
        }
    }
    // A combined formula names its parts: "乌药散合匀气散" holds the herbs of 乌药散.
    for (const FormulaNames &combined : formulas) {
        if (!combined.name.contains(u'合'))
            continue;
        const QSet<QString> held(combined.herbIds.cbegin(), combined.herbIds.cend());
        for (const QString &part : combined.name.split(u'合', Qt::SkipEmptyParts)) {
            const FormulaNames *p = byName.value(part);
            if (!p || p == &combined || p->name == part)
                continue;
            QStringList lacking;
            for (const QString &h : p->herbIds) {
                if (!held.contains(h))
                    lacking.append(h);
            }
            if (!lacking.isEmpty())
                faults.append(QStringLiteral("%1: synonym %2 of %3 is another formula: %4 holds %2 "
                                             "without herbs %5 of %3")
                                  .arg(p->where, part, p->name, combined.name, lacking.join(u',')));
        }
    }
    return faults;
}

} // namespace hs::knowledge_test
