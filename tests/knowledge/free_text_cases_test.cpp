// Free-text figures: each case's text goes through the text recogniser and the
// diagnosis run, as `hengsu-admin diagnose --text` does. knowledge/cases.tsv is the
// development set (its symptom lists were written alongside the rules); the held-out
// set knowledge/validation/heldout.tsv was written apart from the rules, from the
// syndrome names and the vocabulary only, and is never used to tune them: its
// figures are the accuracy. Only totals of the held-out set are printed.
// knowledge/validation/case_records.tsv is the second held-out set: narrative case
// records whose writers name one or two textbook patterns and list the findings
// they read in each text; it measures the ranking and the recogniser (recall and
// precision over the writers' findings).
#include "tests/knowledge/knowledge_tables.h"

#include "engine/text_diagnosis.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cstdio>
#include <set>

using namespace hs::knowledge_test;

namespace {

struct Figures
{
    int total = 0;
    int top1 = 0;
    int top3 = 0;
    int unread = 0; // rows whose sex, age or text could not be used
};

// Scores every row of a case table; `textColumn` holds the presentation, the
// expected syndrome is matched by id when the table has `idColumn`, else by name.
Figures Evaluate(const TsvTable &cases, const QString &textColumn, const QString &idColumn,
                 const QString &nameColumn, QStringList *misses)
{
    static const hs::DiseaseTable table = LoadSyndromeTable();
    static const hs::TAlieaseList aliases = LoadAliasList();
    static const hs::TextRecogniser recogniser(aliases);
    Figures f;
    const bool byId = cases.column(idColumn) >= 0;
    for (int r = 0; r < cases.rows.size(); ++r) {
        const QString sex = cases.cell(r, QStringLiteral("sex")).trimmed();
        bool ageOk = false;
        const int age = cases.cell(r, QStringLiteral("age")).trimmed().toInt(&ageOk);
        const QString text = cases.cell(r, textColumn);
        ++f.total;
        if ((sex != u"男" && sex != u"女") || !ageOk || text.trimmed().isEmpty()) {
            ++f.unread;
            continue;
        }
        const auto result = hs::diagnosis::DiagnoseText(table, recogniser, text.toStdString(),
                                                        sex == u"男", age);
        const QString want = cases.cell(r, byId ? idColumn : nameColumn).trimmed();
        QStringList ranked;
        for (size_t k = 0; k < result.outcome.shown.size(); ++k) {
            const auto &ill = result.outcome.shown[k];
            const QString got = byId ? QString::number(ill.Id) : QString::fromStdString(ill.Name);
            ranked.append(QString::fromStdString(ill.Name));
            if (got == want) {
                f.top1 += k == 0 ? 1 : 0;
                f.top3 += k < 3 ? 1 : 0;
            }
        }
        if (misses && !ranked.contains(cases.cell(r, nameColumn)))
            misses->append(QStringLiteral("  %1 (%2): %3").arg(cases.where(r), cases.cell(r, nameColumn),
                                                               ranked.join(QStringLiteral(" / "))));
    }
    return f;
}

QString Percent(int n, int total)
{
    return total ? QString::number(100.0 * n / total, 'f', 1) + u'%' : QStringLiteral("-");
}

// ------------------------------------------------------------------ case records

// A pattern name without its closing 证/型 ("肝郁脾虚证" → "肝郁脾虚").
QString PatternStem(QString name)
{
    name = name.trimmed();
    for (const QString &tail : {QStringLiteral("证型"), QStringLiteral("证"), QStringLiteral("型")}) {
        if (name.endsWith(tail) && name.size() > tail.size() + 1) {
            name.chop(tail.size());
            break;
        }
    }
    return name;
}

// The table's syndromes a textbook pattern name stands for: the syndrome of the
// same name, and every syndrome named as the pattern followed by a disease
// ("湿热下注带下证" for 湿热下注): the rest of its name, without a leading 小儿
// or a closing 重/轻, is a TCM diagnosis or disease name or the start of one
// ("带下" of 带下病). The same holds the other way round, for a pattern named
// with its disease whose table syndrome has the bare pattern's name.
class PatternMap
{
public:
    PatternMap(const hs::DiseaseTable &table, const hs::TAlieaseList &aliases)
    {
        for (const hs::TAliease &a : aliases) {
            if (a.types == "8" || (a.types == "1" && a.classId == "8"))
                m_diseases.append(QString::fromStdString(a.name));
        }
        for (const hs::TDisease &d : table.DiseaseStuc())
            m_syndromes.append({d.Id, PatternStem(QString::fromStdString(d.Name))});
    }

    QSet<int> syndromesOf(const QString &pattern) const
    {
        const QString p = PatternStem(pattern);
        QSet<int> ids;
        for (const auto &[id, stem] : m_syndromes) {
            if (stem == p || (stem.startsWith(p) && isDisease(stem.mid(p.size())))
                || (p.startsWith(stem) && isDisease(p.mid(stem.size()))))
                ids.insert(id);
        }
        return ids;
    }

private:
    bool isDisease(QString rest) const
    {
        if (rest.startsWith(u"小儿"))
            rest = rest.mid(2);
        if (rest.endsWith(u'重') || rest.endsWith(u'轻'))
            rest.chop(1);
        if (rest.size() < 2)
            return false;
        for (const QString &d : m_diseases) {
            if (d == rest || (d.startsWith(rest)))
                return true;
        }
        return false;
    }
    QStringList m_diseases;
    QList<std::pair<int, QString>> m_syndromes;
};

// What a recognised entry means for the comparison with a writer's findings: the
// codes it adds (compound signs and wordings by their parts), or the diagnosis.
std::set<std::string> MeaningKeys(const std::vector<hs::RecognisedTerm> &terms)
{
    std::set<std::string> keys;
    for (const hs::RecognisedTerm &t : terms) {
        if (t.entry->types == "8") {
            keys.insert("dx" + t.entry->id);
            continue;
        }
        for (const std::string &code : hs::diagnosis::CodesOfTerms({t}))
            keys.insert(code);
    }
    return keys;
}

struct RecordFigures
{
    int total = 0;
    int unread = 0;
    int inTable = 0; // cases with at least one pattern the table has
    int top1 = 0;
    int top3 = 0;
    int writerTerms = 0;
    int recalled = 0;
    int foundKeys = 0;
    int foundRight = 0;
};

RecordFigures EvaluateCaseRecords(const TsvTable &cases)
{
    static const hs::DiseaseTable table = LoadSyndromeTable();
    static const hs::TAlieaseList aliases = LoadAliasList();
    static const hs::TextRecogniser recogniser(aliases);
    static const PatternMap patterns(table, aliases);
    RecordFigures f;
    for (int r = 0; r < cases.rows.size(); ++r) {
        ++f.total;
        const QString sex = cases.cell(r, QStringLiteral("sex")).trimmed();
        bool ageOk = false;
        const int age = cases.cell(r, QStringLiteral("age")).trimmed().toInt(&ageOk);
        const QString text = cases.cell(r, QStringLiteral("text"));
        if ((sex != u"男" && sex != u"女") || !ageOk || text.trimmed().isEmpty()) {
            ++f.unread;
            continue;
        }
        QSet<int> want;
        for (const QString &p : cases.cell(r, QStringLiteral("patterns")).split(u'；', Qt::SkipEmptyParts))
            want += patterns.syndromesOf(p);
        f.inTable += want.isEmpty() ? 0 : 1;
        const auto result = hs::diagnosis::DiagnoseText(table, recogniser, text.toStdString(),
                                                        sex == u"男", age);
        for (size_t k = 0; k < result.outcome.shown.size() && k < 3; ++k) {
            if (want.contains(result.outcome.shown[k].Id)) {
                f.top1 += k == 0 ? 1 : 0;
                ++f.top3;
                break;
            }
        }
        // Recall: a writer's finding counts when the recogniser reads it on its
        // own and finds that meaning in the text with the same polarity; one it
        // cannot read on its own is missed. Precision: of the meanings found in
        // the text, those that some finding of the writer names.
        const std::set<std::string> present = MeaningKeys(result.recognition.terms);
        const std::set<std::string> denied = MeaningKeys(result.recognition.negated);
        std::set<std::string> writerPresent, writerDenied;
        for (QString term : cases.cell(r, QStringLiteral("terms")).split(u'、', Qt::SkipEmptyParts)) {
            term = term.trimmed();
            const bool negative = term.startsWith(u'-');
            if (negative)
                term = term.mid(1).trimmed();
            if (term.isEmpty())
                continue;
            ++f.writerTerms;
            const hs::Recognition own = recogniser.recognise(term.toStdString());
            std::set<std::string> keys = MeaningKeys(own.terms);
            const std::set<std::string> ownDenied = MeaningKeys(own.negated);
            // A negative finding written with its own negation ("-无汗出") means the entry denied.
            if (keys.empty() && !ownDenied.empty())
                keys = ownDenied;
            (negative ? writerDenied : writerPresent).insert(keys.begin(), keys.end());
            const std::set<std::string> &where = negative ? denied : present;
            bool all = !keys.empty();
            for (const std::string &k : keys)
                all = all && where.count(k);
            f.recalled += all ? 1 : 0;
        }
        for (const std::string &k : present) {
            ++f.foundKeys;
            f.foundRight += writerPresent.count(k) ? 1 : 0;
        }
        for (const std::string &k : denied) {
            ++f.foundKeys;
            f.foundRight += writerDenied.count(k) ? 1 : 0;
        }
    }
    return f;
}

TEST(FreeTextCases, DevelopmentCasesThroughTheRecogniser)
{
    const TsvTable cases = ReadTsv(QStringLiteral("cases.tsv"));
    ASSERT_FALSE(cases.rows.isEmpty());
    QStringList misses;
    const Figures f = Evaluate(cases, QStringLiteral("symptoms"), QString(), QStringLiteral("syndrome"),
                               &misses);
    std::printf("development cases (free text, no main symptom): %d/%d top-1 (%s), %d/%d top-3 (%s)\n",
                f.top1, f.total, Percent(f.top1, f.total).toUtf8().constData(), f.top3, f.total,
                Percent(f.top3, f.total).toUtf8().constData());
    for (const QString &m : misses)
        std::printf("%s\n", m.toUtf8().constData());
    EXPECT_EQ(f.unread, 0);
    EXPECT_GE(f.top3 * 10, f.total * 9) << "development cases: top-3 below 90%";
}

TEST(FreeTextCases, HeldOutAccuracy)
{
    const TsvTable cases = ReadTsv(QStringLiteral("validation/heldout.tsv"));
    ASSERT_GE(cases.rows.size(), 150) << "knowledge/validation/heldout.tsv is missing or short";
    for (const char *c : {"sex", "age", "text", "syndrome_id", "syndrome"})
        ASSERT_GE(cases.column(QString::fromLatin1(c)), 0) << "heldout.tsv has no column " << c;
    const Figures f = Evaluate(cases, QStringLiteral("text"), QStringLiteral("syndrome_id"),
                               QStringLiteral("syndrome"), nullptr);
    std::printf("held-out accuracy (free text): %d/%d top-1 (%s), %d/%d top-3 (%s); %d rows unreadable\n",
                f.top1, f.total, Percent(f.top1, f.total).toUtf8().constData(), f.top3, f.total,
                Percent(f.top3, f.total).toUtf8().constData(), f.unread);
    // A measurement, not a target the rules were tuned to: only the file's shape is checked.
    EXPECT_EQ(f.unread, 0);
}

TEST(FreeTextCases, CaseRecordAccuracyAndRecognition)
{
    const TsvTable cases = ReadTsv(QStringLiteral("validation/case_records.tsv"));
    ASSERT_GE(cases.rows.size(), 200) << "knowledge/validation/case_records.tsv is missing or short";
    for (const char *c : {"sex", "age", "text", "patterns", "terms"})
        ASSERT_GE(cases.column(QString::fromLatin1(c)), 0) << "case_records.tsv has no column " << c;
    const RecordFigures f = EvaluateCaseRecords(cases);
    std::printf("case-record held-out accuracy (free text): %d/%d top-1 (%s), %d/%d top-3 (%s); "
                "a pattern of the case in the table for %d; %d rows unreadable\n",
                f.top1, f.total, Percent(f.top1, f.total).toUtf8().constData(), f.top3, f.total,
                Percent(f.top3, f.total).toUtf8().constData(), f.inTable, f.unread);
    std::printf("case-record recogniser: recall %d/%d (%s) of the writers' findings, precision "
                "%d/%d (%s)\n",
                f.recalled, f.writerTerms, Percent(f.recalled, f.writerTerms).toUtf8().constData(),
                f.foundRight, f.foundKeys, Percent(f.foundRight, f.foundKeys).toUtf8().constData());
    EXPECT_EQ(f.unread, 0);
}

} // namespace
