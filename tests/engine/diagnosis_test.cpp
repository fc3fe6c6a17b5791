/*
 * Checks how a patient's age, sex and symptom chips become codes, how a diagnosis run filters and
 * orders its candidates, and how a prescription list is read from text. The run tests share a
 * fixture with a table of four small syndromes. Where a test needs other data, it copies the rows,
 * changes them and assigns them back before the run, since the run reads the table and not the
 * copy.
 */
#include "engine/diagnosis_codes.h"
#include "engine/diagnosis_run.h"
#include "tests/engine/syndrome_builder.h"

#include <gtest/gtest.h>

namespace hs::diagnosis {
namespace {

using namespace hs::test;

// The ages sit on both sides of each change, at 6, 14, 45 and 60, so a shifted comparison fails
// here. The age is printed with a failure because several ages share one code.
TEST(DiagnosisCodes, AgeBands)
{
    const std::pair<int, const char *> cases[]
        = { { 0, "01292" }, { 5, "01292" }, { 6, "01293" }, { 13, "01293" }, { 14, "01084" },
              { 44, "01084" }, { 45, "00990" }, { 58, "00990" }, { 59, "00990" }, { 60, "00997" } };
    for (const auto &[age, code] : cases)
        EXPECT_EQ(AgeCode(age), code) << age;
}

// Reading stops at the first character that is not a digit, so "3岁5月" gives the 3 years. Text
// without leading digits gives 0, which AgeCode puts in its youngest band.
TEST(DiagnosisCodes, AgeBox)
{
    EXPECT_EQ(ReadAge("45岁"), 45);
    EXPECT_EQ(ReadAge("45"), 45);
    EXPECT_EQ(ReadAge(""), 0);
    EXPECT_EQ(ReadAge("四十"), 0);
    EXPECT_EQ(ReadAge("3岁5月"), 3);
}

// An empty sex counts as not male and gets 01295. Departments are searched with their commas, so
// that 3 is not found inside 13; an entry needs a comma on both sides to match.
TEST(DiagnosisCodes, SexAndDepartments)
{
    EXPECT_EQ(SexCode(IsMale("男")), "01294");
    EXPECT_EQ(SexCode(IsMale("女")), "01295");
    EXPECT_EQ(SexCode(IsMale("")), "01295");
    EXPECT_NE(DepartmentList(true).find(",15,"), std::string_view::npos);
    EXPECT_EQ(DepartmentList(true).find(",3,"), std::string_view::npos);
    EXPECT_NE(DepartmentList(false).find(",3,"), std::string_view::npos);
    EXPECT_EQ(DepartmentList(false).find(",15,"), std::string_view::npos);
}

// Codes are filled with zeros to five digits and longer ones stay whole. Duplicates are judged
// after padding: 12 is stored as 00012, so the 00012 of the second call adds nothing and 7 follows
// as 00007.
TEST(DiagnosisCodes, ChipCodesArePaddedOnce)
{
    std::vector<std::string> codes;
    AddSymCodes(codes, "12,123456");
    AddSymCodes(codes, "00012,7");
    EXPECT_EQ(codes, (std::vector<std::string> { "00012", "123456", "00007" }));
    EXPECT_EQ(JoinCodes(codes), "00012,123456,00007");
}

// Holds a fresh table for each test, so changed rows do not carry over.
class RunDiagnosisTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto with = [](TDisease d, std::string cardinal) {
            d.CardinalSymptom = std::move(cardinal);
            return d;
        };
        // Symptom 100 reaches syndromes 1 and 2, 200 reaches 3, and 300 reaches 4. Just syndrome 4
        // has a cardinal symptom, which makes it the one a main symptom can select.
        table.assign({ Simple(1, 90, 100), Simple(2, 25, 100), Simple(3, 35, 200),
            with(Simple(4, 40, 300), Group(1, 0, { 300 })) });
    }
    DiseaseTable table;
};

// A sex and an age are given too, but they do not make up for the second symptom code.
TEST_F(RunDiagnosisTest, OneCodeWithoutMainSymptomDoesNotRun)
{
    const DiagnosisOutcome out = RunDiagnosis(table, { { "00100" }, true, 30, "", 4, 20 });
    EXPECT_FALSE(out.ran);
    EXPECT_TRUE(out.shown.empty());
}

// The entered codes come first, then sex, then age: male gives 01294 and 45 gives 00990.
TEST_F(RunDiagnosisTest, AddsSexAndAgeCodes)
{
    const DiagnosisOutcome out = RunDiagnosis(table, { { "00100", "00200" }, true, 45, "", 4, 20 });
    EXPECT_EQ(out.codeText, "00100,00200,01294,00990");
}

// Once the first candidate scores 150, weak ones are dropped. The new syndrome gets there through
// its modifier group on symptom 100 together with the flag, instead of staying at its base of 90.
TEST_F(RunDiagnosisTest, StrongFirstHidesWeakCandidates)
{
    TDisease decisive = Simple(5, 90, 100);
    decisive.SymModIdStr = Group(1, 10, { 100 });
    decisive.MatchModFlagStr = "1";
    std::vector<TDisease> rows = table.DiseaseStuc();
    rows[0].Dep1 = "99"; // no department of the run
    rows.push_back(decisive);
    table.assign(rows);
    const DiagnosisOutcome out
        = RunDiagnosis(table, { { "00100", "00200" }, false, 30, "", 4, 20 });
    ASSERT_EQ(out.shown.size(), 2u);
    EXPECT_EQ(out.shown[0].SymWeight, 150);
    EXPECT_EQ(out.shown[1].Id, 3); // 35 stays, 25 is hidden
}

// The best score is 90 here, so syndrome 2 with its 25 stays in the list.
TEST_F(RunDiagnosisTest, BestBelowHundredShowsAll)
{
    const DiagnosisOutcome out
        = RunDiagnosis(table, { { "00100", "00200" }, false, 30, "", 4, 20 });
    ASSERT_EQ(out.shown.size(), 3u);
    EXPECT_EQ(out.shown[0].Id, 1);
}

// No syndrome has 555 as its cardinal symptom, so the restriction is lifted and syndromes 1, 2 and
// 4 compete on the two codes.
TEST_F(RunDiagnosisTest, UnknownMainSymptomFallsBackToAll)
{
    const DiagnosisOutcome out
        = RunDiagnosis(table, { { "00100", "00300" }, false, 30, "555", 4, 20 });
    ASSERT_EQ(out.shown.size(), 3u);
    EXPECT_EQ(out.shown[0].Id, 1);
}

// The codes are those of the test before, yet syndrome 1 with its 90 is gone. The main symptom
// "300" is given without padding and still matches.
TEST_F(RunDiagnosisTest, KnownMainSymptomRestricts)
{
    const DiagnosisOutcome out
        = RunDiagnosis(table, { { "00100", "00300" }, false, 30, "300", 4, 20 });
    ASSERT_EQ(out.shown.size(), 1u);
    EXPECT_EQ(out.shown[0].Id, 4);
    EXPECT_EQ(out.shown[0].SymWeight, 48); // 40 and the main-symptom bonus
}

// "1x" is not a number. Syndromes 1 and 3 are sound and match the codes, but a single bad row
// empties the whole result and is reported by its id.
TEST_F(RunDiagnosisTest, DataErrorShowsNothing)
{
    std::vector<TDisease> rows = table.DiseaseStuc();
    rows[1].DecWeightSymIdStr = "1x";
    table.assign(rows);
    const DiagnosisOutcome out
        = RunDiagnosis(table, { { "00100", "00200" }, false, 30, "", 4, 20 });
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(out.error->syndromeId, 2);
    EXPECT_TRUE(out.shown.empty());
}

// Keys are matched without regard to case, as HERCOUNT and Taboo show, and numeric ids come back
// as text. The third record is left out because of the comma inside its name, so two remain. A bar
// inside the taboo text does not split it.
TEST(PreList, ReadsFiveFieldRecords)
{
    const std::string pre
        = "[{\"id\":12,\"name\":\"桂枝汤（伤寒论）\",\"herCount\":5,\"remark\":\"《伤寒论》\","
          "\"taboo\":\"忌生冷|孕妇慎用\"},{\"id\":13,\"name\":\"麻黄汤\",\"HERCOUNT\":4,"
          "\"remark\":\"\",\"Taboo\":\"\"},"
          "{\"id\":14,\"name\":\"坏,记录\",\"herCount\":1,\"remark\":\"\",\"taboo\":\"\"}]";
    const std::vector<PreRecord> records = ParsePreList(pre);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, "12");
    EXPECT_EQ(records[0].name, "桂枝汤（伤寒论）");
    EXPECT_EQ(records[0].taboo, "忌生冷|孕妇慎用");
    EXPECT_EQ(records[1].id, "13");
    EXPECT_EQ(records[1].taboo, "");
    EXPECT_TRUE(ParsePreList("").empty());
}

// Both the full-width and the ASCII bracket end the name; a name without one comes back unchanged.
TEST(PreList, NamesLoseTheirSource)
{
    EXPECT_EQ(CutBracket("桂枝汤（伤寒论）"), "桂枝汤");
    EXPECT_EQ(CutBracket("桂枝汤(伤寒论)"), "桂枝汤");
    EXPECT_EQ(CutBracket("桂枝汤"), "桂枝汤");
}

} // namespace
} // namespace hs::diagnosis
