#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace hs::knowledge_test {

// One knowledge data file as the lint reads it: the header, the rows whose cell
// count matches it, and a fault line for every row that does not.
struct TsvTable
{
    QString file; // path relative to the knowledge folder, for messages
    QStringList header;
    QList<QStringList> rows;
    QList<int> lines; // line number of each kept row

    bool isEmpty() const { return header.isEmpty(); }
    // Column index by name, letter case ignored; -1 when absent.
    int column(const QString &name) const;
    QString cell(int row, const QString &name) const;
    // "file:line" of a kept row.
    QString where(int row) const;
};

// The knowledge folder: $HENGSU_SOURCE_DIR/knowledge.
QString KnowledgeDir();

// Reads knowledge/<relPath>; a missing or unreadable file, or one without a
// header, fails the running test and gives an empty table; so does cell() of
// an unknown column. Rows whose
// cell count differs from the header's are reported in *faults and left out.
TsvTable ReadTsv(const QString &relPath, QStringList *faults = nullptr);

// Every *.tsv file of the knowledge folder and of its parts/ folder, relative paths.
QStringList AllTsvFiles();

// "12" -> "00012"; five or more characters stay as they are.
QString Pad5(const QString &id);

// Alias entries of one type ("1" symptom, "2" syndrome, "4" point, "5" herb,
// "6" formula, "8" TCM diagnosis), keyed by id.
struct AliasIndex
{
    QHash<QString, QHash<QString, int>> byTypeAndId; // type -> id -> first row
    QHash<QString, QHash<QString, int>> byTypeAndName; // type -> name -> row
    bool has(const QString &type, const QString &id) const;
};

AliasIndex IndexAliases(const TsvTable &aliases);

} // namespace hs::knowledge_test
