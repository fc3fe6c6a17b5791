#include "tests/knowledge/knowledge_tables.h"

#include <QDir>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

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

QHash<char32_t, QString> UnihanInitials(QString *error)
{
    static const QString path = QStringLiteral("/usr/share/unicode/Unihan_Readings.txt.bz2");
    QHash<char32_t, QString> out;
    if (!QFile::exists(path)) {
        *error = path + QStringLiteral(" is missing: install unicode-data (scripts/deps.sh)");
        return out;
    }
    QProcess bz;
    bz.start(QStringLiteral("bzcat"), {path});
    if (!bz.waitForFinished(60000) || bz.exitCode() != 0) {
        *error = QStringLiteral("bzcat %1 failed: %2").arg(path, bz.errorString());
        return out;
    }
    static const QSet<QString> fields = {QStringLiteral("kMandarin"), QStringLiteral("kHanyuPinyin"),
                                         QStringLiteral("kXHC1983"), QStringLiteral("kTGHZ2013"),
                                         QStringLiteral("kHanyuPinlu")};
    static const QRegularExpression reading(QStringLiteral("(?:^|[\\s:,])([^\\s:,()0-9.]+)"));
    const QStringList lines = QString::fromUtf8(bz.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        const QStringList f = line.split(u'\t');
        if (f.size() != 3 || !fields.contains(f[1]) || !f[0].startsWith(QStringLiteral("U+")))
            continue;
        bool ok = false;
        const auto cp = static_cast<char32_t>(f[0].mid(2).toUInt(&ok, 16));
        if (!ok)
            continue;
        QString &letters = out[cp];
        auto it = reading.globalMatch(f[2]);
        while (it.hasNext()) {
            // The first letter without its tone mark: ǎ -> A, ń -> N.
            const QString first = it.next().captured(1).normalized(QString::NormalizationForm_D);
            const QChar letter = first.at(0).toUpper();
            if (letter.isLetter() && !letters.contains(letter))
                letters.append(letter);
        }
    }
    return out;
}

hs::DiseaseTable LoadSyndromeTable()
{
    const TsvTable syn = ReadTsv(QStringLiteral("ai_tcm.syn.tsv"));
    std::vector<hs::TDisease> rows;
    for (int r = 0; r < syn.rows.size(); ++r) {
        if (syn.cell(r, QStringLiteral("IsOpen")) != u"1")
            continue;
        const auto text = [&](const char *column) {
            return syn.cell(r, QString::fromLatin1(column)).toStdString();
        };
        hs::TDisease d;
        d.Id = syn.cell(r, QStringLiteral("ID")).toInt();
        d.Name = text("Name");
        d.ORValue = text("[OR]");
        d.Weight = text("Weight");
        d.SymIdStr = text("SymIdStr");
        d.DifferentialDiagnosis = text("DifferentialDiagnosisIdStr");
        d.CardinalSymptom = text("CardinalSymptomIdStr");
        d.Dep1 = text("Dep1");
        d.Dep2 = text("Dep2");
        d.Tre = text("Tre");
        d.Pre = text("Pre");
        d.SymModIdStr = text("SymModIdStr");
        d.DecWeightSymIdStr = text("DecWeightSymIdStr");
        d.MatchModFlagStr = text("MatchModFlag");
        d.AcuId = syn.cell(r, QStringLiteral("AcuId")).toInt();
        d.reference = text("reference");
        rows.push_back(std::move(d));
    }
    // The load query orders by ID; the ranking of equal scores depends on it.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.Id < b.Id; });
    hs::DiseaseTable table;
    table.assign(std::move(rows));
    return table;
}

hs::TAlieaseList LoadAliasList()
{
    const TsvTable t = ReadTsv(QStringLiteral("loc.aliases.tsv"));
    hs::TAlieaseList list;
    for (int r = 0; r < t.rows.size(); ++r) {
        const auto text = [&](const char *column) {
            return t.cell(r, QString::fromLatin1(column)).toStdString();
        };
        hs::TAliease a;
        a.types = text("type");
        a.id = text("id");
        a.name = text("name2");
        a.pinyin = QString::fromStdString(text("pinyin")).toUpper().toStdString();
        a.ids = text("ids");
        a.classId = text("classid");
        a.mutex = text("mutex");
        a.gender = text("gender");
        a.childTag = text("childTag");
        a.stdTag = text("stdTag");
        a.extag = text("exTag");
        // Rows with a negative class (the sex and age codes) are kept out of the lists.
        if (!a.classId.starts_with('-'))
            list.push_back(std::move(a));
    }
    std::stable_sort(list.begin(), list.end(), [](const hs::TAliease &x, const hs::TAliease &y) {
        return QString::fromStdString(x.name).size() < QString::fromStdString(y.name).size();
    });
    return list;
}

} // namespace hs::knowledge_test
