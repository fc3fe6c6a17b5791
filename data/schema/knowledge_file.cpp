#include "data/schema/knowledge_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace hs {

bool KnowledgeFile::parseName(const QString &fileName, QString *place, QString *table)
{
    static const QRegularExpression re(
        QStringLiteral("^([a-z_]+)\\.([A-Za-z_][A-Za-z0-9_]*)\\.tsv$"));
    const auto m = re.match(fileName);
    if (!m.hasMatch())
        return false;
    *place = m.captured(1);
    *table = m.captured(2);
    return true;
}

QString KnowledgeFile::unescapeCell(QStringView cell)
{
    if (!cell.contains(QLatin1Char('\\')))
        return cell.toString();
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
        if (c == QLatin1Char('\\') && i + 1 < cell.size()) {
            const QChar n = cell.at(i + 1);
            if (n == QLatin1Char('t') || n == QLatin1Char('n') || n == QLatin1Char('\\')) {
                out.append(n == QLatin1Char('t') ? QLatin1Char('\t')
                        : n == QLatin1Char('n')  ? QLatin1Char('\n')
                                                 : QLatin1Char('\\'));
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString KnowledgeFile::escapeCell(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out.append(QLatin1String("\\\\"));
        else if (c == QLatin1Char('\t'))
            out.append(QLatin1String("\\t"));
        else if (c == QLatin1Char('\n'))
            out.append(QLatin1String("\\n"));
        else if (c != QLatin1Char('\r'))
            out.append(c);
    }
    return out;
}

bool KnowledgeFile::read(const QString &filePath, QString *error)
{
    path = filePath;
    header.clear();
    rows.clear();
    lines.clear();
    const QString name = QFileInfo(filePath).fileName();
    if (!parseName(name, &place, &table)) {
        *error = QStringLiteral("%1: the name is not <place>.<table>.tsv").arg(filePath);
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(filePath, file.errorString());
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    int lineNo = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QList<QStringView> cells = line.split(QLatin1Char('\t'));
        if (header.isEmpty()) {
            QSet<QString> seen;
            for (QStringView cell : cells) {
                const QString column = cell.trimmed().toString();
                if (column.isEmpty() || seen.contains(column.toLower())) {
                    *error = QStringLiteral("%1:%2: empty or repeated column name '%3'")
                                 .arg(filePath)
                                 .arg(lineNo)
                                 .arg(column);
                    return false;
                }
                seen.insert(column.toLower());
                header.append(column);
            }
            continue;
        }
        if (cells.size() != header.size()) {
            *error = QStringLiteral("%1:%2: %3 cells, the header names %4 columns")
                         .arg(filePath)
                         .arg(lineNo)
                         .arg(cells.size())
                         .arg(header.size());
            return false;
        }
        QStringList row;
        row.reserve(cells.size());
        for (QStringView cell : cells)
            row.append(unescapeCell(cell));
        rows.append(row);
        lines.append(lineNo);
    }
    if (header.isEmpty()) {
        *error = QStringLiteral("%1: no header line").arg(filePath);
        return false;
    }
    return true;
}

} // namespace hs
