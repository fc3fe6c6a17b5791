// Golden cases of the syndrome scoring. Each case runs through the compiled
// engine and through the plain reference, and both must give the expected list.
#include "engine/diagnosis_codes.h"
#include "engine/scoring.h"
#include "tests/engine/reference_scoring.h"
#include "tests/engine/syndrome_builder.h"

#include <gtest/gtest.h>

// Cases leave trailing fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace hs {
namespace {

using namespace hs::test;

struct Expected
{
    int id;
    int score;
    int count;
    bool operator==(const Expected &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Expected &e)
{
    return os << "{id " << e.id << ", score " << e.score << ", count " << e.count << "}";
}

struct ScoringCase
{
    std::string name;
    std::vector<TDisease> table;
    std::vector<std::string> ids;
    std::vector<Expected> expected;
    int outCount = 4;
    int outPre = 20;
    int sortType = SortByScoreAndCount;
    std::string deps = "1";
    std::string chief;
    int errorId = 0; // 0: the run ends normally
    std::string errorField;
};

TDisease With(TDisease d, std::string TDisease::*field, std::string value)
{
    d.*field = std::move(value);
    return d;
}

TDisease InDeps(TDisease d, std::string dep1, std::string dep2 = {})
{
    d.Dep1 = std::move(dep1);
    d.Dep2 = std::move(dep2);
    return d;
}

const std::string kMale(diagnosis::kMaleDepartments);
const std::string kOther(diagnosis::kOtherDepartments);

std::vector<ScoringCase> Cases()
{
    const TDisease worked = Syndrome(1, "21", "6040",
        Join({ Item('1', 1, 0, 0, 123), Item('1', 2, 0, 2, 456), Item('2', 1, 0, 1, 789) }));
    const TDisease pairOf100And200
        = Syndrome(10, "2", "40", Join({ Item('1', 1, 0, 0, 100), Item('1', 2, 0, 0, 200) }));
    auto renumber = [](TDisease d, int id) {
        d.Id = id;
        d.Name = "证" + std::to_string(id);
        return d;
    };
    const TDisease mustNine = Syndrome(1, "21", "4030",
        Join({ Item('1', 1, 9, 1, 100), Item('1', 2, 0, 2, 200), Item('2', 1, 0, 0, 300) }));
    const TDisease mustTwo = Syndrome(1, "21", "6030",
        Join({ Item('1', 1, 2, 0, 100), Item('1', 2, 2, 0, 200), Item('1', 3, 0, 0, 400),
            Item('2', 1, 0, 0, 300) }));
    const std::string requiredAlt
        = Join({ Group(1, 15, { 100 }), Group(2, 20, { 200, 300 }), Group(0, 5, { 400, 500 }) });
    const std::string fiveItems
        = Join({ Item('1', 1, 0, 0, 101), Item('2', 1, 0, 0, 102), Item('3', 1, 0, 0, 103),
            Item('4', 1, 0, 0, 104), Item('5', 1, 0, 0, 105), Item('5', 2, 0, 0, 106) });
    const std::vector<std::string> ids101to105 = { "00101", "00102", "00103", "00104", "00105" };
    const std::string cardinal100 = Group(1, 10, { 100 });
    const std::string twoCardinals = Join({ Group(1, 10, { 100 }), Group(1, 5, { 200 }) });

    return {
        { "WorkedExample", { worked }, { "00123", "00789" }, { { 1, 71, 2 } } },
        { "EmptySymptomList", { worked }, {}, {} },
        { "MaleDepartments",
            { InDeps(Simple(1, 50, 100), "3"), InDeps(Simple(2, 50, 100), "15"),
                InDeps(Simple(3, 50, 100), "77", "88,15"), InDeps(Simple(4, 50, 100), "77") },
            { "00100" }, { { 3, 50, 1 }, { 2, 50, 1 } }, 4, 20, 1, kMale },
        { "OtherDepartments",
            { InDeps(Simple(1, 50, 100), "3"), InDeps(Simple(2, 50, 100), "15"),
                InDeps(Simple(3, 50, 100), "77", "88,15"), InDeps(Simple(4, 50, 100), "77") },
            { "00100" }, { { 1, 50, 1 } }, 4, 20, 1, kOther },
        { "MainSymptomNeedsCardinalGroupWithCount",
            { Simple(1, 50, 100), With(Simple(2, 50, 100), &TDisease::CardinalSymptom, cardinal100),
                With(Simple(3, 50, 100), &TDisease::CardinalSymptom, Group(0, 10, { 100 })) },
            { "00100" }, { { 2, 60, 1 } }, 4, 20, 1, "1", "100" },
        { "NoMainSymptom",
            { Simple(1, 50, 100), With(Simple(2, 50, 100), &TDisease::CardinalSymptom, cardinal100),
                With(Simple(3, 50, 100), &TDisease::CardinalSymptom, Group(0, 10, { 100 })) },
            { "00100" }, { { 3, 50, 1 }, { 2, 50, 1 }, { 1, 50, 1 } } },
        { "MainSymptomBonusRounds",
            { With(Simple(1, 13, 100), &TDisease::CardinalSymptom, Group(1, 0, { 100 })),
                With(Simple(2, 7, 100), &TDisease::CardinalSymptom, Group(1, 0, { 100 })),
                With(Syndrome(
                         3, "2", "16", Join({ Item('1', 1, 0, 0, 100), Item('1', 2, 0, 0, 200) })),
                    &TDisease::CardinalSymptom, Group(1, 0, { 100 })) },
            { "00100" }, { { 1, 16, 1 }, { 3, 10, 1 }, { 2, 7, 1 } }, 4, 0, 1, "1", "00100" },
        { "TiesByCountThenLaterId",
            { pairOf100And200, Simple(20, 40, 100), renumber(pairOf100And200, 30) },
            { "00100", "00200" }, { { 30, 40, 2 }, { 10, 40, 2 }, { 20, 40, 1 } } },
        { "TiesByScoreOnlyEarlierFirst",
            { pairOf100And200, Simple(20, 40, 100), renumber(pairOf100And200, 30) },
            { "00100", "00200" }, { { 10, 40, 2 }, { 20, 40, 1 }, { 30, 40, 2 } }, 4, 20,
            SortByScore },
        { "CountLimitKeepsTheBest",
            { pairOf100And200, Simple(20, 40, 100), renumber(pairOf100And200, 30) },
            { "00100", "00200" }, { { 30, 40, 2 }, { 10, 40, 2 } }, 2 },
        { "UnmetRequiredCombinationGroup",
            { With(Simple(1, 30, 100), &TDisease::SymModIdStr, requiredAlt) },
            { "00100", "00200", "00400" }, { { 1, 30, 1 } } },
        { "MetCombinationGroups", { With(Simple(1, 30, 100), &TDisease::SymModIdStr, requiredAlt) },
            { "00100", "00200", "00300", "00400" }, { { 1, 70, 1 } } },
        { "DeductionsBestAndSum",
            { With(With(Simple(1, 60, 100), &TDisease::DifferentialDiagnosis,
                       Join({ Group(1, 10, { 100 }), Group(1, 25, { 100 }) }, '&')),
                &TDisease::DecWeightSymIdStr,
                Join({ Group(1, 5, { 100 }), Group(0, 7, { 100 }) }, '&')) },
            { "00100" }, { { 1, 23, 1 } } },
        { "CardinalDeductsEveryGroup",
            { With(Simple(1, 60, 100), &TDisease::CardinalSymptom, twoCardinals),
                With(Simple(2, 30, 100), &TDisease::CardinalSymptom, twoCardinals) },
            { "00100" }, { { 1, 45, 1 } } },
        { "MustNineUnmetLeavesGroupOut", { mustNine }, { "00100", "00300" }, { { 1, 31, 1 } } },
        { "MustNineMet", { mustNine }, { "00100", "00200", "00300" }, { { 1, 73, 3 } } },
        { "MustTwoMet", { mustTwo }, { "00100", "00200", "00300" }, { { 1, 90, 3 } } },
        { "MustTwoUnmet", { mustTwo }, { "00100", "00400", "00300" }, { { 1, 30, 1 } } },
        { "DecisiveFlagAfterLimit",
            { With(With(Simple(1, 20, 100), &TDisease::SymModIdStr, Group(1, 10, { 100 })),
                  &TDisease::MatchModFlagStr, "1"),
                With(With(Simple(2, 5, 100), &TDisease::SymModIdStr, Group(1, 10, { 100 })),
                    &TDisease::MatchModFlagStr, "1"),
                With(With(Simple(3, 40, 100), &TDisease::SymModIdStr,
                         Join({ Group(1, 10, { 100 }), Group(1, 20, { 100 }) }, '&')),
                    &TDisease::MatchModFlagStr, "1"),
                With(With(Simple(4, 40, 100), &TDisease::SymModIdStr,
                         Join({ Group(1, 30, { 100 }), Group(1, 20, { 100 }) }, '&')),
                    &TDisease::MatchModFlagStr, "01"),
                With(With(Simple(5, 40, 100), &TDisease::SymModIdStr, Group(1, 0, { 100 })),
                    &TDisease::MatchModFlagStr, "1") },
            { "00100" }, { { 1, 150, 1 }, { 4, 70, 1 }, { 3, 60, 1 }, { 5, 40, 1 } } },
        { "IdInTwoGroupsCreditsTheFirst",
            { Syndrome(1, "11", "3020",
                Join({ Item('1', 1, 0, 1, 100), Item('2', 1, 0, 2, 100),
                    Item('2', 2, 0, 0, 200) })) },
            { "00100" }, { { 1, 31, 1 } } },
        { "FiveFullGroupsBonus",
            { Syndrome(1, "11111", "1010101010", fiveItems),
                Syndrome(2, "11112", "1010101010", fiveItems),
                Syndrome(3, "1111", "10101010", fiveItems) },
            ids101to105, { { 1, 100, 5 }, { 2, 45, 5 }, { 3, 40, 4 } } },
        { "GroupsAboveNineAndUnknownGroupCharacters",
            { Syndrome(1, "0000000001", "00000000000000000025",
                Join({ Item('a', 1, 0, 0, 100), Item('g', 1, 0, 9, 200),
                    Item('A', 1, 0, 9, 300) })) },
            { "00100", "00200", "00300" }, { { 1, 25, 1 } } },
        { "SkipsIdZeroAndShortSymIdStr",
            { Simple(0, 50, 100), Syndrome(2, "1", "50", "110000100"), Simple(3, 50, 100) },
            { "00100" }, { { 3, 50, 1 } } },
        { "BrokenOrValueOrWeightRatesZero",
            { With(Syndrome(
                       1, "1x", "5050", Join({ Item('1', 1, 0, 3, 100), Item('2', 1, 0, 0, 200) })),
                  &TDisease::SymModIdStr, Group(1, 30, { 100 })),
                With(Syndrome(
                         2, "11", "50", Join({ Item('1', 1, 0, 3, 100), Item('2', 1, 0, 0, 200) })),
                    &TDisease::SymModIdStr, Group(1, 25, { 100 })) },
            { "00100", "00200" }, { { 1, 30, 0 }, { 2, 25, 0 } } },
        { "BrokenCountEndsRunKeepingEarlierCandidates",
            { Simple(1, 40, 100), Simple(2, 50, 100),
                With(Simple(3, 50, 200), &TDisease::SymModIdStr, "x3000999"), Simple(4, 90, 100) },
            { "00100" }, { { 2, 50, 1 }, { 1, 40, 1 } }, 1, 20, 1, "1", "", 3, "SymModIdStr" },
        { "BrokenRuleOutsideDepartmentsIsNotRead",
            { Simple(1, 40, 100),
                InDeps(With(Simple(2, 50, 100), &TDisease::DecWeightSymIdStr, "1"), "9") },
            { "00100" }, { { 1, 40, 1 } } },
        { "BrokenCardinalWithMainSymptom",
            { With(Simple(1, 40, 100), &TDisease::CardinalSymptom, cardinal100),
                With(Simple(2, 50, 100), &TDisease::CardinalSymptom, "1x000100"),
                Simple(3, 60, 100) },
            { "00100" }, { { 1, 48, 1 } }, 4, 20, 1, "1", "100", 2, "CardinalSymptomIdStr" },
        { "BrokenCardinalBelowLimitIsNotRead",
            { With(Simple(1, 10, 100), &TDisease::CardinalSymptom, "1x000100"),
                Simple(2, 40, 100) },
            { "00100" }, { { 2, 40, 1 } } },
        { "BrokenCardinalReached",
            { With(Simple(1, 30, 100), &TDisease::CardinalSymptom, "1x000100"),
                Simple(2, 40, 100) },
            { "00100" }, {}, 4, 20, 1, "1", "", 1, "CardinalSymptomIdStr" },
        { "BrokenCardinalOfUntouchedSyndromeAtNegativeLimit",
            { Simple(1, 40, 100),
                With(Simple(2, 40, 200), &TDisease::CardinalSymptom, "1x000200") },
            { "00100" }, { { 1, 40, 1 } }, 4, -5, 1, "1", "", 2, "CardinalSymptomIdStr" },
        { "BrokenFlagOfNeverBestAlternativeIsNotRead",
            { With(With(Simple(1, 40, 100), &TDisease::SymModIdStr,
                       Join({ Group(1, 10, { 100 }), Group(1, 20, { 999 }) }, '&')),
                  &TDisease::MatchModFlagStr, "0x"),
                With(With(Simple(2, 40, 200), &TDisease::SymModIdStr, Group(1, 10, { 200 })),
                    &TDisease::MatchModFlagStr, "x") },
            { "00100" }, { { 1, 50, 1 } } },
        { "BrokenFlagOfBestAlternative",
            { With(With(Simple(1, 40, 100), &TDisease::SymModIdStr,
                       Join({ Group(1, 10, { 100 }), Group(1, 20, { 999 }) }, '&')),
                  &TDisease::MatchModFlagStr, "0x"),
                With(With(Simple(2, 40, 200), &TDisease::SymModIdStr, Group(1, 10, { 200 })),
                    &TDisease::MatchModFlagStr, "x") },
            { "00100", "00200" }, { { 1, 50, 1 } }, 4, 20, 1, "1", "", 2, "MatchModFlag" },
    };
}

void PrintTo(const ScoringCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScoringCases : public testing::TestWithParam<ScoringCase>
{
};

std::vector<Expected> Summary(const TIllList &list)
{
    std::vector<Expected> out;
    for (const TIll &ill : list)
        out.push_back({ ill.Id, ill.SymWeight, ill.SymCount });
    return out;
}

TEST_P(ScoringCases, EngineGivesTheExpectedRanking)
{
    const ScoringCase &c = GetParam();
    DiseaseTable table;
    table.assign(c.table);
    TIllList list;
    const auto error
        = GetIllBySymLst(table, c.ids, c.outCount, c.outPre, c.sortType, list, c.deps, c.chief);
    EXPECT_EQ(Summary(list), c.expected);
    ASSERT_EQ(error.has_value(), c.errorId != 0) << (error ? error->message : "");
    if (error) {
        EXPECT_EQ(error->syndromeId, c.errorId);
        EXPECT_EQ(error->field, c.errorField);
        EXPECT_NE(error->message.find("ID " + std::to_string(c.errorId)), std::string::npos)
            << error->message;
    }
}

TEST_P(ScoringCases, ReferenceGivesTheExpectedRanking)
{
    const ScoringCase &c = GetParam();
    TIllList list;
    const auto error = reference::GetIllBySymLst(
        c.table, c.ids, c.outCount, c.outPre, c.sortType, list, c.deps, c.chief);
    EXPECT_EQ(Summary(list), c.expected);
    ASSERT_EQ(error.has_value(), c.errorId != 0);
    if (error) {
        EXPECT_EQ(error->syndromeId, c.errorId);
        EXPECT_EQ(error->field, c.errorField);
    }
}

INSTANTIATE_TEST_SUITE_P(Golden, ScoringCases, testing::ValuesIn(Cases()),
    [](const auto &info) { return info.param.name; });

TEST(Scoring, CandidateCarriesItsRecord)
{
    DiseaseTable table;
    table.assign({ Simple(7, 50, 100) });
    TIllList list;
    ASSERT_FALSE(GetIllBySymLst(table, { "00100" }, 4, 20, 1, list, "1", ""));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, "证7");
    EXPECT_EQ(list[0].Tre, "治7");
    EXPECT_EQ(list[0].Pre, "方7");
    EXPECT_EQ(list[0].AcuId, 70);
    EXPECT_EQ(list[0].reference, "文7");
    EXPECT_EQ(list[0].FromType, 1);
    EXPECT_EQ(list[0].ModPreId, "0");
}

TEST(Scoring, EmptyTableGivesNothing)
{
    DiseaseTable table;
    TIllList list;
    EXPECT_FALSE(GetIllBySymLst(table, { "00100" }, 4, 20, 1, list, "1", ""));
    EXPECT_TRUE(list.empty());
}

TEST(Scoring, BrokenRowsAreFoundAtLoad)
{
    DiseaseTable table;
    table.assign({ Simple(1, 40, 100), With(Simple(2, 50, 100), &TDisease::SymModIdStr, "1x"),
        Syndrome(3, "1", "5", Item('1', 1, 0, 0, 100)) });
    ASSERT_EQ(table.defects().size(), 2u);
    EXPECT_EQ(table.defects()[0].syndromeId, 2);
    EXPECT_TRUE(table.defects()[0].fatal);
    EXPECT_EQ(table.defects()[1].field, "Weight");
    EXPECT_FALSE(table.defects()[1].fatal);
}

} // namespace
} // namespace hs
