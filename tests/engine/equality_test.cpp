// The compiled engine against the plain reference on generated tables: the same
// candidates, in the same order, with the same scores, and the same data errors.
#include "engine/diagnosis_codes.h"
#include "engine/scoring.h"
#include "engine/synthetic_syndromes.h"
#include "tests/engine/reference_scoring.h"

#include <gtest/gtest.h>

namespace hs {
namespace {

// The arguments of one scoring call, kept together so that the engine and the reference get
// exactly the same ones.
struct Run
{
    std::vector<std::string> codes;
    int outCount;
    int outPre;
    int sortType;
    std::string deps;
    std::string chief;
};

// Puts ids, order, weights, counts and the error into one string, so a single comparison covers
// them and a failure shows both lists. A syndrome 7 with weight 71 and count 2 reads "7:71/2 ".
std::string Describe(const TIllList &list, const std::optional<ScoringError> &error)
{
    std::string s;
    for (const TIll &ill : list) {
        s += std::to_string(ill.Id) + ":" + std::to_string(ill.SymWeight) + "/"
            + std::to_string(ill.SymCount) + " ";
    }
    if (error)
        s += "error " + std::to_string(error->syndromeId) + " " + error->field;
    return s;
}

// Counts what the reference produced, to show that the runs reached the rules at all.
struct Tally
{
    int withCandidates = 0;
    int withErrors = 0;
    int decisive = 0;
};

// The engine reads the rows through a DiseaseTable, the reference reads them directly. The seed is
// fixed, so a failing run number can be reproduced.
Tally CompareOn(const std::vector<TDisease> &rows, int runs, uint64_t seed)
{
    DiseaseTable table;
    table.assign(rows);
    std::mt19937_64 rng(seed);
    synthetic::ConsultationOptions options;
    options.vocabulary = 1500;
    options.mainRate = 0.3;
    // The repeated 4 and 20 make the usual settings come up in two of five draws; the others are
    // edge values such as zero and a negative limit.
    const int counts[] = { 4, 4, 1, 10, 0 };
    const int limits[] = { 20, 20, 0, -10, 40 };
    const std::string deps[] = { std::string(diagnosis::kMaleDepartments),
        std::string(diagnosis::kOtherDepartments), "1,2,3,,", "" };
    Tally tally;
    for (int i = 0; i < runs; ++i) {
        options.symptoms = 2 + static_cast<int>(rng() % 14);
        const synthetic::Consultation c = synthetic::GenerateConsultation(rows, options, rng);
        // Braces evaluate from left to right, so the order of the draws is fixed; moving a field
        // changes all later runs. One run in four takes one of the last two department lists.
        const Run run { c.codes, counts[rng() % 5], limits[rng() % 5], static_cast<int>(rng() % 3),
            deps[rng() % 4 == 0 ? 2 + rng() % 2 : rng() % 2], c.mainId };

        TIllList expected;
        const auto expectedError = reference::GetIllBySymLst(
            rows, run.codes, run.outCount, run.outPre, run.sortType, expected, run.deps, run.chief);
        TIllList actual;
        const auto actualError = GetIllBySymLst(
            table, run.codes, run.outCount, run.outPre, run.sortType, actual, run.deps, run.chief);
        EXPECT_EQ(Describe(actual, actualError), Describe(expected, expectedError))
            << "run " << i << " main '" << run.chief << "' limit " << run.outPre;
        // Names and prescriptions are not part of Describe. The loop stops at the shorter list,
        // because a difference in length has been reported but does not end the test.
        for (size_t k = 0; k < actual.size() && k < expected.size(); ++k) {
            EXPECT_EQ(actual[k].Name, expected[k].Name);
            EXPECT_EQ(actual[k].Pre, expected[k].Pre);
        }
        tally.withCandidates += expected.empty() ? 0 : 1;
        tally.withErrors += expectedError ? 1 : 0;
        for (const TIll &ill : expected)
            tally.decisive += ill.SymWeight == 150 ? 1 : 0;
    }
    return tally;
}

// The vocabulary of 1500 is the one CompareOn sets for its consultations; with differing sizes
// fewer symptoms would meet.
TEST(EngineEquality, SoundTableOfTwoThousandFiveHundredSyndromes)
{
    synthetic::SyndromeOptions options;
    options.syndromes = 2500;
    options.vocabulary = 1500;
    options.seed = 11;
    options.inactiveRate = 0.01;
    const Tally tally = CompareOn(synthetic::GenerateSyndromes(options), 400, 5);
    // The runs must exercise the rules, not agree on empty lists.
    EXPECT_GT(tally.withCandidates, 180); // a fifth of the runs keep no candidate
    EXPECT_GT(tally.decisive, 5);
    EXPECT_EQ(tally.withErrors, 0);
}

// Both minimums matter: the runs must meet broken rows often enough to compare the errors, and
// still yield candidates to compare.
TEST(EngineEquality, TableWithBrokenRows)
{
    synthetic::SyndromeOptions options;
    options.syndromes = 2000;
    options.vocabulary = 1500;
    options.seed = 23;
    options.defectRate = 0.002;
    const Tally tally = CompareOn(synthetic::GenerateSyndromes(options), 300, 7);
    EXPECT_GT(tally.withErrors, 20);
    EXPECT_GT(tally.withCandidates, 100);
}

} // namespace
} // namespace hs
