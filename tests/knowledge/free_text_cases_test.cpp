// Free-text figures: each case's text goes through the text recogniser and the
// diagnosis run, as `hengsu-admin diagnose --text` does. knowledge/cases.tsv is the
// development set (its symptom lists were written alongside the rules); the held-out
// set knowledge/validation/heldout.tsv was written apart from the rules, from the
// syndrome names and the vocabulary only, and is never used to tune them: its
// figures are the accuracy. Only totals of the held-out set are printed.
#include "tests/knowledge/knowledge_tables.h"

#include "engine/text_diagnosis.h"

#include <gtest/gtest.h>

#include <cstdio>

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

} // namespace
