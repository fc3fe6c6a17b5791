#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace hs::knowledge_test {

// One herb line of a formula or an adjustment as shipped.
struct DoseLine
{
    QString where;    // file and line, for the message
    QString herbId;
    QString herbName;
    double dose = 0;  // grams
    QString note;     // the formula's usage note (empty for an adjustment)
};

// A line above its herb's maximum (maxById, grams) is a fault unless the note says why
// in the form "<herb name>超量：<reason>" (the textbook dose is deliberately higher).
QStringList CheckDosesWithinMax(const QList<DoseLine> &lines, const QHash<QString, double> &maxById);

// A formula of the table: its names and its herb ids.
struct FormulaNames
{
    QString where;
    QString id;
    QString name;
    QStringList synonyms;
    QStringList herbIds;
};

// A synonym joins only formulas of the same composition: a synonym that is the name of
// another formula, or a part of a combined formula "X合Y" whose herbs lack some herbs of
// the formula the synonym belongs to, names a different formula.
QStringList CheckFormulaSynonyms(const QList<FormulaNames> &formulas);

} // namespace hs::knowledge_test
