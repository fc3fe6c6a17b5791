#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hs {

// One knowledge data file, knowledge/<place>.<table>.tsv: UTF-8, the first
// line names the columns, then one row per line with cells separated by TAB.
// Lines starting with "#" and empty lines are skipped. Inside a cell "\t",
// "\n" and "\\" stand for tab, newline and backslash.
class KnowledgeFile
{
public:
    QString path;
    QString place; // from the file name
    QString table;
    QStringList header;
    QList<QStringList> rows;
    QList<int> lines; // line number of each row, for messages

    // Splits "<place>.<table>.tsv"; false when the name has another form.
    static bool parseName(const QString &fileName, QString *place, QString *table);
    static QString unescapeCell(QStringView cell);
    static QString escapeCell(const QString &text);

    // Reads and checks the file's shape (every row as many cells as the
    // header, no empty or repeated column name).
    bool read(const QString &filePath, QString *error);
};

} // namespace hs
