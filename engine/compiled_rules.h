#pragma once

#include "engine/tdisease.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hs::rules {

// The rule strings of the syndrome table, parsed once into flat arrays. Scoring a
// consultation then only touches the syndromes that share a symptom with it:
// every symptom id of every rule has a posting that bumps one counter of its
// syndrome, and each syndrome is rated from its counters alone.

// A fault in a rule string, found when the table is compiled. Fatal defects stop
// every run that evaluates the rule (the run keeps the candidates found before);
// a defect of [OR] or Weight only sets the syndrome's group rating to 0.
struct RuleDefect
{
    int recordIndex = 0;
    int syndromeId = 0;
    std::string field; // column name: SymModIdStr, CardinalSymptomIdStr, [OR], ...
    std::string message;
    bool fatal = true;
};

// A symptom group of SymIdStr that takes part in the group rating (Or > 0).
struct RatingGroup
{
    uint8_t orValue = 0;
    uint8_t rate = 0;
    uint32_t mustNeed = 0; // 0: the must check always passes
    uint32_t credit = 0; // counter: symptoms credited to the group
    uint32_t must = 0; // counter: stretch items found (digit 9) or counted (1..8)
};

struct ComboGroup
{
    uint8_t need = 0;
    uint8_t score = 0;
    uint32_t counter = 0; // hits of the group's ids
};

inline constexpr int32_t kNoFlag = -1;
inline constexpr int32_t kBadFlag = -2;

struct ComboAlt
{
    uint32_t firstGroup = 0;
    uint32_t groupCount = 0;
    int32_t flag = kNoFlag; // MatchModFlag digit of the alternative
    int32_t flagDefect = -1; // with kBadFlag: index into defects()
};

struct ComboRule
{
    uint32_t firstAlt = 0;
    uint32_t altCount = 0;
    int32_t defect = -1; // index into defects(); the rule cannot be evaluated
};

struct CardinalGroup
{
    uint8_t need = 0;
    uint8_t deduct = 0;
    uint32_t counter = 0;
    uint32_t firstId = 0; // symbols of the group, for the main-symptom test
    uint32_t idCount = 0;
};

struct CompiledRecord
{
    int32_t id = 0;
    bool active = false; // Id != 0 and SymIdStr has ten characters or more
    bool ratingValid = false; // [OR] and Weight hold digits where they must
    bool hasCardinal = false; // CardinalSymptomIdStr is not empty
    int32_t cardinalDefect = -1;
    ComboRule decWeight; // DecWeightSymIdStr, sum of alternatives
    ComboRule diffDiag; // DifferentialDiagnosisIdStr, best alternative
    ComboRule symMod; // SymModIdStr with MatchModFlag, best alternative
    uint32_t firstRating = 0, ratingCount = 0;
    uint32_t firstCardinal = 0, cardinalCount = 0;
    uint32_t firstDep = 0, depCount = 0;
    uint32_t counterCount = 0;
};

// Counter 0 of every syndrome sums item weights and main-symptom bonuses; counter
// 1 takes hits that nothing reads.
inline constexpr uint32_t kScoreAddsCounter = 0;
inline constexpr uint32_t kSinkCounter = 1;
inline constexpr uint32_t kFirstFreeCounter = 2;

// packed: counter << 9 | main-symptom bonus << 4 | item weight.
struct Posting
{
    uint32_t record = 0;
    uint32_t packed = 0;

    uint32_t counter() const { return packed >> 9; }
    uint32_t bonus() const { return (packed >> 4) & 0x1f; }
    uint32_t weight() const { return packed & 0xf; }
};

inline constexpr uint32_t kNoSymbol = UINT32_MAX;

class RuleIndex
{
public:
    void build(const std::vector<TDisease> &rows);
    void clear();

    // Symbol of a five-character rule id; kNoSymbol when no rule holds it.
    uint32_t symbol(std::string_view id) const;
    uint32_t symbolCount() const { return static_cast<uint32_t>(m_symbolOffsetsList.size()) - 1; }
    uint32_t department(std::string_view dep) const; // kNoSymbol when no syndrome has it
    uint32_t departmentCount() const { return static_cast<uint32_t>(m_departments.size()); }

    const std::vector<CompiledRecord> &records() const { return m_records; }
    const std::vector<RuleDefect> &defects() const { return m_defects; }
    // Active syndromes with a fatal defect, ascending: a run evaluates them even
    // when they share no symptom with the consultation.
    const std::vector<uint32_t> &defectiveRecords() const { return m_defectiveRecords; }

    // First-item postings of SymIdStr: applied once per occurrence in the
    // consultation list. Set postings (combination, cardinal and must-check ids):
    // applied once per distinct consultation id.
    const Posting *listPostings(uint32_t sym, const Posting **end) const;
    const Posting *setPostings(uint32_t sym, const Posting **end) const;

    const RatingGroup *ratingGroups() const { return m_ratingGroups.data(); }
    const ComboAlt *comboAlts() const { return m_comboAlts.data(); }
    const ComboGroup *comboGroups() const { return m_comboGroups.data(); }
    const CardinalGroup *cardinalGroups() const { return m_cardinalGroups.data(); }
    const uint32_t *cardinalSymbols() const { return m_cardinalSymbols.data(); }
    const uint32_t *recordDepartments() const { return m_recordDeps.data(); }

    size_t memoryBytes() const;

private:
    friend class RuleCompiler;

    std::vector<CompiledRecord> m_records;
    std::vector<RuleDefect> m_defects;
    std::vector<uint32_t> m_defectiveRecords;
    std::vector<RatingGroup> m_ratingGroups;
    std::vector<ComboAlt> m_comboAlts;
    std::vector<ComboGroup> m_comboGroups;
    std::vector<CardinalGroup> m_cardinalGroups;
    std::vector<uint32_t> m_cardinalSymbols;
    std::vector<uint32_t> m_recordDeps;
    std::unordered_map<uint64_t, uint32_t> m_symbols;
    std::unordered_map<std::string, uint32_t> m_departments;
    std::vector<uint32_t> m_symbolOffsetsList { 0 };
    std::vector<Posting> m_postingsList;
    std::vector<uint32_t> m_symbolOffsetsSet { 0 };
    std::vector<Posting> m_postingsSet;
};

} // namespace hs::rules
