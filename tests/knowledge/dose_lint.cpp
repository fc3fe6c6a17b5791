#include "tests/knowledge/dose_lint.h"

#include <QRegularExpression>
#include <QSet>

namespace hs::knowledge_test {

namespace {

// The note has a clause "<herb>超量：..." of this very herb.
bool GivesReason(const QString &note, const QString &herb)
{
    const QString mark = herb + QStringLiteral("超量：");
    for (qsizetype at = note.indexOf(mark); at >= 0; at = note.indexOf(mark, at + 1)) {
        if (at == 0 || QStringLiteral("；;，,。 ").contains(note.at(at - 1)))
            return true;
    }
    return false;
}

} // namespace

QStringList CheckDosesWithinMax(const QList<DoseLine> &lines, const QHash<QString, double> &maxById)
{
    QStringList faults;
    for (const DoseLine &l : lines) {
        const auto max = maxById.constFind(l.herbId);
        if (max == maxById.cend() || *max <= 0 || l.dose <= *max)
            continue;
        if (GivesReason(l.note, l.herbName))
            continue;
        faults.append(QStringLiteral("%1: %2 %3 g is above its maximum %4 g and no \"%2超量：\" "
                                     "reason is given")
                          .arg(l.where, l.herbName)
                          .arg(l.dose)
                          .arg(*max));
    }
    return faults;
}

QStringList CheckDoseRanges(const QList<DoseRange> &ranges)
{
    static const QRegularExpression range(QStringLiteral("(\\d+(?:\\.\\d+)?)~(\\d+(?:\\.\\d+)?)g"));
    QStringList faults;
    for (const DoseRange &r : ranges) {
        if (r.max.isEmpty())
            continue;
        const QString where = r.where + QStringLiteral(": ") + r.name;
        if (!r.source.startsWith(QStringLiteral("药典")) && !r.source.startsWith(QStringLiteral("教材"))) {
            faults.append(where + QStringLiteral(": the maximum names no source (药典 or 教材)"));
            continue;
        }
        const QRegularExpressionMatch m = range.match(r.source);
        bool ok = false;
        const double max = r.max.toDouble(&ok);
        if (!m.hasMatch()) {
            faults.append(where + QStringLiteral(": the source names no range \"a~bg\""));
        } else if (!ok || m.captured(2).toDouble() != max) {
            faults.append(where + QStringLiteral(": maximum %1 g is not the upper end of the range %2")
                                      .arg(r.max, m.captured(0)));
        } else if (m.captured(1).toDouble() > max) {
            faults.append(where + QStringLiteral(": the range %1 runs backwards").arg(m.captured(0)));
        }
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
