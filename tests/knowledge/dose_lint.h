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
// in the form "<herb name>超量：<reason>" (the textbook dose is deliberately higher), the
// herb's own name opening a clause of the note: "炙甘草超量" is no reason for 甘草.
QStringList CheckDosesWithinMax(const QList<DoseLine> &lines, const QHash<QString, double> &maxById);

// One line of materia/safety.txt that gives a maximum: the piece, the maximum (grams)
// and the source text.
struct DoseRange
{
    QString where;
    QString name;
    QString max;
    QString source;
};

// A maximum names where it comes from: the source starts with 药典 (the Pharmacopoeia)
// or 教材 (the national textbook), and its first range "a~bg" ends at the maximum
// (a <= b), so that a slipped digit in either shows.
QStringList CheckDoseRanges(const QList<DoseRange> &ranges);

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
