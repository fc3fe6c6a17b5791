#include "tests/knowledge/rule_lint.h"

#include <QRegularExpression>

namespace hs::knowledge_test {

namespace {

bool allDigits(QStringView s)
{
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int groupIndex(QChar c)
{
    if (c >= u'1' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return 0;
}

// One combination or cardinal group: count digit, two score digits, five-digit ids.
QString checkCountedGroup(const QString &g, QSet<QString> *ids)
{
    if (g.size() < 8 || (g.size() - 3) % 5 != 0)
        return QStringLiteral("group \"%1\" is not a count, two score digits and five-digit ids")
            .arg(g);
    if (!allDigits(g))
        return QStringLiteral("group \"%1\" holds a character that is no digit").arg(g);
    const int n = g[0].unicode() - u'0';
    const int count = static_cast<int>((g.size() - 3) / 5);
    if (n > count)
        return QStringLiteral("group \"%1\" needs %2 of its %3 ids").arg(g).arg(n).arg(count);
    for (int i = 3; i < g.size(); i += 5)
        ids->insert(g.mid(i, 5));
    return {};
}

void checkCombination(const QString &column, const QString &text, QSet<QString> *ids,
                      QStringList *out, int *alternatives)
{
    *alternatives = 0;
    if (text.isEmpty())
        return;
    const QStringList alts = text.split(u'&');
    for (const QString &alt : alts) {
        if (alt.isEmpty()) {
            out->append(QStringLiteral("%1: empty alternative (it would end the list)").arg(column));
            return;
        }
        ++*alternatives;
        const QStringList groups = alt.split(u'-');
        if (groups.size() > 10)
            out->append(QStringLiteral("%1: alternative with %2 groups, only 10 are read")
                            .arg(column)
                            .arg(groups.size()));
        for (const QString &g : groups) {
            const QString m = checkCountedGroup(g, ids);
            if (!m.isEmpty())
                out->append(column + QStringLiteral(": ") + m);
        }
    }
}

} // namespace

QStringList CheckRules(const RuleRow &row, QSet<QString> *ids)
{
    QStringList out;
    const QString &orv = row.orValue;
    if (orv.isEmpty() || orv.size() > 15 || !allDigits(orv))
        out.append(QStringLiteral("[OR]: \"%1\" is not one digit per group (1 to 15)").arg(orv));
    if (row.weight.size() != 2 * orv.size() || !allDigits(row.weight))
        out.append(QStringLiteral("Weight: \"%1\" is not two digits for each of the %2 groups")
                       .arg(row.weight)
                       .arg(orv.size()));

    // SymIdStr: ten-character items, groups in ascending order, each opened by item "1".
    static const QRegularExpression item(QStringLiteral("^[1-9a-f][1-9a-z][0-9][0-9][0-9][0-9]{5}$"));
    QList<int> itemsPerGroup(16, 0);
    int lastGroup = 0;
    const QStringList items = row.symIdStr.split(u'-');
    if (row.symIdStr.size() < 10)
        out.append(QStringLiteral("SymIdStr: shorter than one item; the syndrome is never scored"));
    for (const QString &it : items) {
        if (!item.match(it).hasMatch()) {
            out.append(QStringLiteral("SymIdStr: item \"%1\" is not group, number, must digit, "
                                      "weight digit, a free digit and a five-digit id")
                           .arg(it));
            continue;
        }
        const int g = groupIndex(it[0]);
        if (g < lastGroup)
            out.append(QStringLiteral("SymIdStr: item \"%1\" is out of group order").arg(it));
        if (g != lastGroup && it[1] != u'1')
            out.append(QStringLiteral("SymIdStr: group %1 does not start with item number 1 (\"%2\")")
                           .arg(g)
                           .arg(it));
        if (g == lastGroup && it[1] == u'1')
            out.append(QStringLiteral("SymIdStr: group %1 has a second item number 1 (\"%2\")")
                           .arg(g)
                           .arg(it));
        if (g > orv.size())
            out.append(QStringLiteral("SymIdStr: item \"%1\" is in group %2, [OR] has %3 groups")
                           .arg(it)
                           .arg(g)
                           .arg(orv.size()));
        lastGroup = g;
        ++itemsPerGroup[g];
        ids->insert(it.right(5));
    }
    for (int g = 1; g <= orv.size() && allDigits(orv); ++g) {
        const int need = orv[g - 1].unicode() - u'0';
        if (need > 0 && itemsPerGroup[g] == 0)
            out.append(QStringLiteral("[OR]: group %1 is rated but has no item").arg(g));
        else if (need > itemsPerGroup[g])
            out.append(QStringLiteral("[OR]: group %1 needs %2 of its %3 items: never full")
                           .arg(g)
                           .arg(need)
                           .arg(itemsPerGroup[g]));
    }

    if (!row.cardinal.isEmpty()) {
        const QStringList groups = row.cardinal.split(u'-');
        if (groups.size() > 5)
            out.append(QStringLiteral("CardinalSymptomIdStr: %1 groups, only 5 are read")
                           .arg(groups.size()));
        for (const QString &g : groups) {
            const QString m = checkCountedGroup(g, ids);
            if (!m.isEmpty())
                out.append(QStringLiteral("CardinalSymptomIdStr: ") + m);
        }
    }
    int alts = 0;
    checkCombination(QStringLiteral("DifferentialDiagnosisIdStr"), row.differential, ids, &out,
                     &alts);
    checkCombination(QStringLiteral("DecWeightSymIdStr"), row.decWeight, ids, &out, &alts);
    checkCombination(QStringLiteral("SymModIdStr"), row.symMod, ids, &out, &alts);
    if (!row.matchModFlag.isEmpty() || alts > 0) {
        if (!allDigits(row.matchModFlag) || row.matchModFlag.size() != alts)
            out.append(QStringLiteral("MatchModFlag: \"%1\" is not one digit for each of the %2 "
                                      "SymModIdStr alternatives")
                           .arg(row.matchModFlag)
                           .arg(alts));
    }
    return out;
}

int SumOfRates(const RuleRow &row)
{
    if (!allDigits(row.weight) || row.weight.size() % 2 != 0)
        return 0;
    int sum = 0;
    for (int i = 0; i + 1 < row.weight.size(); i += 2)
        sum += row.weight.mid(i, 2).toInt();
    return sum;
}

} // namespace hs::knowledge_test
