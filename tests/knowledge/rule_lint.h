#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace hs::knowledge_test {

// The rule columns of one syndrome row.
struct RuleRow
{
    QString orValue, weight, symIdStr, differential, cardinal, symMod, decWeight, matchModFlag;
};

// Checks the rule strings of one syndrome against their grammar and returns one
// message per fault, each naming the column. Every symptom id met is added to
// *ids (five-digit form) for the reference check.
QStringList CheckRules(const RuleRow &row, QSet<QString> *ids);

// Sum of the group rates of the Weight column (0 when it is malformed).
int SumOfRates(const RuleRow &row);

} // namespace hs::knowledge_test
