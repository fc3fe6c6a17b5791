// Runs the textbook cases of knowledge/cases.tsv through the diagnosis run and
// reports how often the syndrome the textbook gives is ranked first and among
// the first three.
#include "tests/knowledge/knowledge_tables.h"

#include "engine/diagnosis_codes.h"
#include "engine/diagnosis_run.h"
#include "engine/disease_table.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace hs::knowledge_test;

namespace {

hs::DiseaseTable LoadSyndromes()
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

TEST(TextbookCases, ExpectedSyndromeIsAmongTheFirstThree)
{
    const hs::DiseaseTable table = LoadSyndromes();
    ASSERT_GT(table.MaxId(), 0) << "ai_tcm.syn.tsv holds no open syndrome";
    const TsvTable aliases = ReadTsv(QStringLiteral("loc.aliases.tsv"));
    const AliasIndex index = IndexAliases(aliases);
    const TsvTable cases = ReadTsv(QStringLiteral("cases.tsv"));
    ASSERT_FALSE(cases.rows.isEmpty()) << "cases.tsv holds no case";

    const auto &symptoms = index.byTypeAndName.value(QStringLiteral("1"));
    int total = 0, top1 = 0, top3 = 0;
    QStringList misses, faults;
    for (int r = 0; r < cases.rows.size(); ++r) {
        hs::diagnosis::DiagnosisRequest request;
        // A chip stands for its alias entry's ids when it has them, else for its own id.
        for (const QString &name : cases.cell(r, QStringLiteral("symptoms")).split(u'，')) {
            const auto it = symptoms.constFind(name.trimmed());
            if (it == symptoms.constEnd()) {
                faults.append(QStringLiteral("%1: symptom \"%2\" has no alias").arg(cases.where(r), name));
                continue;
            }
            const QString ids = aliases.cell(*it, QStringLiteral("ids"));
            const QString value = ids.isEmpty() || ids == u"0" ? aliases.cell(*it, QStringLiteral("id"))
                                                               : ids;
            hs::diagnosis::AddSymCodes(request.codes, value.toStdString());
        }
        const QString main = cases.cell(r, QStringLiteral("main"));
        if (!main.isEmpty()) {
            const auto it = symptoms.constFind(main);
            if (it == symptoms.constEnd())
                faults.append(QStringLiteral("%1: main symptom \"%2\" has no alias").arg(cases.where(r), main));
            else
                request.mainId = aliases.cell(*it, QStringLiteral("id")).toStdString();
        }
        request.male = cases.cell(r, QStringLiteral("sex")) == u"男";
        request.age = cases.cell(r, QStringLiteral("age")).toInt();

        const auto outcome = hs::diagnosis::RunDiagnosis(table, request);
        ASSERT_FALSE(outcome.error.has_value()) << outcome.error->message;
        const std::string expected = cases.cell(r, QStringLiteral("syndrome")).toStdString();
        ++total;
        QStringList ranked;
        bool inTop3 = false;
        for (size_t k = 0; k < outcome.shown.size(); ++k) {
            const auto &ill = outcome.shown[k];
            ranked.append(QStringLiteral("%1 %2").arg(QString::fromStdString(ill.Name)).arg(ill.SymWeight));
            if (ill.Name == expected) {
                top1 += k == 0 ? 1 : 0;
                inTop3 = inTop3 || k < 3;
            }
        }
        if (inTop3)
            ++top3;
        else
            misses.append(QStringLiteral("  case %1 (%2): %3")
                              .arg(cases.cell(r, QStringLiteral("id")), QString::fromStdString(expected),
                                   ranked.join(QStringLiteral(" / "))));
    }
    std::printf("development cases (the rules were written from them; not an accuracy): %d/%d top-1, %d/%d top-3\n", top1, total, top3, total);
    for (const QString &m : misses)
        std::printf("%s\n", m.toUtf8().constData());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_GE(top3 * 10, total * 9) << "fewer than 90% of the cases rank the textbook syndrome "
                                       "among the first three";
}

} // namespace
