#include "tests/knowledge/knowledge_tables.h"

#include <QDir>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace hs::knowledge_test {

namespace {

QString unescape(QStringView cell)
{
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c == u'\\' && i + 1 < cell.size()) {
            const QChar n = cell[i + 1];
            if (n == u't' || n == u'n' || n == u'\\') {
                out += n == u't' ? QChar(u'\t') : n == u'n' ? QChar(u'\n') : QChar(u'\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

int TsvTable::column(const QString &name) const
{
    for (int i = 0; i < header.size(); ++i) {
        if (header[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TsvTable::cell(int row, const QString &name) const
{
    const int c = column(name);
    if (c < 0) {
        // A renamed column must not make a check pass on empty cells.
        ADD_FAILURE() << file.toStdString() << ": no column " << name.toStdString();
        return QString();
    }
    return rows[row][c];
}

QString TsvTable::where(int row) const
{
    return QStringLiteral("%1:%2").arg(file).arg(lines[row]);
}

QString KnowledgeDir()
{
    const QString root = qEnvironmentVariable("HENGSU_SOURCE_DIR");
    return QDir(root.isEmpty() ? QStringLiteral(".") : root).filePath(QStringLiteral("knowledge"));
}

TsvTable ReadTsv(const QString &relPath, QStringList *faults)
{
    TsvTable t;
    t.file = relPath;
    QFile f(QDir(KnowledgeDir()).filePath(relPath));
    if (!f.open(QIODevice::ReadOnly)) {
        // A renamed or unreadable file must not make a check pass on no rows.
        ADD_FAILURE() << "cannot read knowledge/" << relPath.toStdString() << ": "
                      << f.errorString().toStdString();
        return t;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList raw = line.split(u'\t');
        if (t.header.isEmpty()) {
            t.header = raw;
            continue;
        }
        if (raw.size() != t.header.size()) {
            if (faults) {
                faults->append(QStringLiteral("%1:%2: %3 cells, the header has %4")
                                   .arg(relPath)
                                   .arg(i + 1)
                                   .arg(raw.size())
                                   .arg(t.header.size()));
            }
            continue;
        }
        QStringList cells;
        cells.reserve(raw.size());
        for (const QString &c : raw)
            cells.append(unescape(c));
        t.rows.append(cells);
        t.lines.append(i + 1);
    }
    if (t.header.isEmpty())
        ADD_FAILURE() << "knowledge/" << relPath.toStdString() << " has no header line";
    return t;
}

QStringList AllTsvFiles()
{
    QStringList out;
    const QDir dir(KnowledgeDir());
    for (const QString &name : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name))
        out.append(name);
    const QDir parts(dir.filePath(QStringLiteral("parts")));
    for (const QString &name : parts.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name))
        out.append(QStringLiteral("parts/") + name);
    return out;
}

QString Pad5(const QString &id)
{
    return id.size() >= 5 ? id : QString(5 - id.size(), u'0') + id;
}

bool AliasIndex::has(const QString &type, const QString &id) const
{
    const auto it = byTypeAndId.constFind(type);
    return it != byTypeAndId.constEnd() && it->contains(id);
}

AliasIndex IndexAliases(const TsvTable &aliases)
{
    AliasIndex idx;
    for (int r = 0; r < aliases.rows.size(); ++r) {
        const QString type = aliases.cell(r, QStringLiteral("type"));
        auto &ids = idx.byTypeAndId[type];
        const QString id = aliases.cell(r, QStringLiteral("id"));
        if (!ids.contains(id) || aliases.cell(r, QStringLiteral("stdTag")) == u"1")
            ids.insert(id, r);
        idx.byTypeAndName[type].insert(aliases.cell(r, QStringLiteral("name2")), r);
    }
    return idx;
}

} // namespace hs::knowledge_test
