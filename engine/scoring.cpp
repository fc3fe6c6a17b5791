/*
 * Scores table records against a list of symptom ids and returns the best as a list.
 * GetIllBySymLst sizes the thread's Scratch for the table, then Run::score turns the ids into hit
 * counters through the index's postings, so that only records sharing an id, or holding a defect,
 * are looked at. Run::evaluate reads those counters, adds and subtracts the rule scores, and
 * pushes a Candidate or returns an error that ends the run. Sorting and copying of texts wait
 * until the candidates are known. Counters, stamps and bitmap are shared through Scratch, and the
 * epoch tells which entries belong to the current run.
 */
#include "engine/scoring.h"

#include "engine/rule_text.h"

#include <algorithm>
#include <bit>

namespace hs {

namespace {

using namespace rules;

// Kept small for sorting; record is the position in the table, not the syndrome's Id, and leads
// back to the texts at the end.
struct Candidate
{
    int weight;
    int count;
    uint32_t record;
};

// Working space of a run, kept per thread and reused: records and symbols are
// stamped with the run's epoch instead of being cleared.
struct Scratch
{
    uint64_t generation = ~uint64_t(0);
    uint32_t epoch = 0;
    // slot is an offset into counters and means something only while stamp equals the current
    // epoch.
    struct RecordMark
    {
        uint32_t stamp;
        uint32_t slot;
    };
    std::vector<RecordMark> records;
    // One bit per record touched in this run. Must be all zero between runs, because no epoch
    // guards it.
    std::vector<uint64_t> recordBits;
    std::vector<uint32_t> symbolStamp;
    std::vector<uint32_t> departmentStamp;
    std::vector<int32_t> counters; // grows only; the first `used` are this run's
    size_t used = 0;
    // Each known id of the consultation once, however often it was given.
    std::vector<uint32_t> distinctSymbols;
    std::vector<uint32_t> mainSymbols;
    std::vector<Candidate> candidates;

    // Must run before a Run scores on this table: the arrays are indexed by the table's record,
    // symbol and department numbers. An unchanged generation keeps them as they are.
    void prepare(const DiseaseTable &table)
    {
        if (generation == table.generation())
            return;
        const RuleIndex &ix = table.index();
        generation = table.generation();
        // All stamps become 0 below, and nextEpoch hands out 1 first, so nothing counts as stamped
        // yet.
        epoch = 0;
        records.assign(ix.records().size(), RecordMark { 0, 0 });
        // Rounded up to whole 64-bit words: 64 records take one word, 65 take two.
        recordBits.assign((ix.records().size() + 63) / 64, 0);
        symbolStamp.assign(ix.symbolCount(), 0);
        departmentStamp.assign(ix.departmentCount(), 0);
    }

    uint32_t nextEpoch()
    {
        // On wrap-around, old stamps could equal a new epoch, so they are all reset and counting
        // restarts at 1. Epoch 0 is never handed out, as it marks untouched entries.
        if (++epoch == 0) {
            std::fill(records.begin(), records.end(), RecordMark { 0, 0 });
            std::fill(symbolStamp.begin(), symbolStamp.end(), 0);
            std::fill(departmentStamp.begin(), departmentStamp.end(), 0);
            epoch = 1;
        }
        return epoch;
    }
};

// One per thread, so runs on different threads share no counters and need no lock.
thread_local Scratch t_scratch;

// One scoring pass. It holds references only, so the table and the scratch must outlive it.
class Run
{
public:
    Run(const DiseaseTable &table, Scratch &s)
        : m_ix(table.index())
        , m_s(s)
    {
    }

    std::optional<ScoringError> score(const std::vector<std::string> &symIds, int outPreLmt,
        std::string_view depStr, std::string_view chief);

private:
    uint32_t slotOf(uint32_t record);
    bool isMain(uint32_t sym) const;
    bool inDepartment(const CompiledRecord &r) const;
    bool ChkPrimarySymptom(const CompiledRecord &r) const;
    int GetAddSymSocre(const ComboAlt &alt, const int32_t *c) const;
    int GetAddSymScore1(const ComboRule &rule, int mode, const int32_t *c, int *matchModFlag,
        int32_t *flagDefect) const;
    static bool ChkMustSym(const RatingGroup &g, const int32_t *c);
    void GetSymRateAndCount(
        const CompiledRecord &r, const int32_t *c, int *weight, int *count) const;
    int MatchMustSym(const CompiledRecord &r, const int32_t *c) const;
    std::optional<ScoringError> evaluate(uint32_t record, int outPreLmt);
    ScoringError error(int32_t defect) const;

    const RuleIndex &m_ix;
    Scratch &m_s;
    uint32_t m_epoch = 0;
    bool m_mainActive = false;
};

// Gives the offset of the record's counters, reserving and zeroing them on the first touch in this
// run. It returns an offset rather than a pointer because a later call may resize the vector and
// move its contents.
uint32_t Run::slotOf(uint32_t record)
{
    Scratch::RecordMark &mark = m_s.records[record];
    if (mark.stamp != m_epoch) {
        const size_t n = m_ix.records()[record].counterCount;
        if (m_s.used + n > m_s.counters.size())
            m_s.counters.resize(std::max(2 * m_s.counters.size(), m_s.used + n + 4096));
        // The space may still hold numbers from an earlier run, since the vector is never cleared.
        std::fill_n(m_s.counters.begin() + static_cast<std::ptrdiff_t>(m_s.used), n, 0);
        mark.stamp = m_epoch;
        mark.slot = static_cast<uint32_t>(m_s.used);
        m_s.used += n;
        // Marks the record for the evaluation loop: record 70 sets bit 6 of word 1.
        m_s.recordBits[record >> 6] |= uint64_t(1) << (record & 63);
    }
    return mark.slot;
}

bool Run::isMain(uint32_t sym) const
{
    return std::find(m_s.mainSymbols.begin(), m_s.mainSymbols.end(), sym) != m_s.mainSymbols.end();
}

// One shared department is enough. With an empty department list nothing is stamped, so no record
// passes.
bool Run::inDepartment(const CompiledRecord &r) const
{
    const uint32_t *dep = m_ix.recordDepartments() + r.firstDep;
    for (uint32_t i = 0; i < r.depCount; ++i) {
        if (m_s.departmentStamp[dep[i]] == m_epoch)
            return true;
    }
    return false;
}

// True when a main symptom stands in at least one cardinal group; groups with a need of 0 do not
// count here.
bool Run::ChkPrimarySymptom(const CompiledRecord &r) const
{
    const CardinalGroup *groups = m_ix.cardinalGroups() + r.firstCardinal;
    for (uint32_t j = 0; j < r.cardinalCount; ++j) {
        if (groups[j].need == 0)
            continue;
        const uint32_t *ids = m_ix.cardinalSymbols() + groups[j].firstId;
        for (uint32_t k = 0; k < groups[j].idCount; ++k) {
            if (isMain(ids[k]))
                return true;
        }
    }
    return false;
}

// A group with a need is a condition: if it falls short, the whole alternative is worth 0,
// whatever was summed before. A group without a need just adds its score on any hit. With groups
// (need 2, score 10) and (need 0, score 5), hits of 2 and 1 give 15, hits of 1 and 1 give 0.
int Run::GetAddSymSocre(const ComboAlt &alt, const int32_t *c) const
{
    const ComboGroup *groups = m_ix.comboGroups() + alt.firstGroup;
    int score = 0;
    for (uint32_t j = 0; j < alt.groupCount; ++j) {
        const int hits = c[groups[j].counter];
        if (groups[j].need > 0) {
            if (hits < groups[j].need)
                return 0;
            score += groups[j].score;
        } else if (hits > 0) {
            score += groups[j].score;
        }
    }
    return score;
}

// mode 1: sum of the alternatives; mode 2: the best alternative, with the flag
// digit of the best one in *matchModFlag.
int Run::GetAddSymScore1(
    const ComboRule &rule, int mode, const int32_t *c, int *matchModFlag, int32_t *flagDefect) const
{
    const ComboAlt *alts = m_ix.comboAlts() + rule.firstAlt;
    int result = 0;
    for (uint32_t p = 0; p < rule.altCount; ++p) {
        const int score = GetAddSymSocre(alts[p], c);
        if (mode == 1) {
            // In mode 2 the comparison is strict, so the first of equal alternatives keeps its
            // flag, and alternatives worth 0 leave the caller's flag untouched.
            result += score;
        } else if (score > result) {
            result = score;
            if (matchModFlag) {
                // A bad flag matters only when its alternative takes the lead; the search then
                // stops and the caller must test flagDefect.
                if (alts[p].flag == kBadFlag) {
                    *flagDefect = alts[p].flagDefect;
                    return result;
                }
                *matchModFlag = alts[p].flag;
            }
        }
    }
    return result;
}

bool Run::ChkMustSym(const RatingGroup &g, const int32_t *c)
{
    return g.mustNeed == 0 || static_cast<uint32_t>(c[g.must]) >= g.mustNeed;
}

// Sums the rating groups into weight and hit count. Both stay 0 when the ratings are not valid,
// and the additions in kScoreAddsCounter are then left out too.
void Run::GetSymRateAndCount(
    const CompiledRecord &r, const int32_t *c, int *weight, int *count) const
{
    *weight = 0;
    *count = 0;
    if (!r.ratingValid)
        return;
    const RatingGroup *groups = m_ix.ratingGroups() + r.firstRating;
    int valid = 0;
    int full = 0;
    for (uint32_t j = 0; j < r.ratingCount; ++j) {
        const RatingGroup &g = groups[j];
        const int hits = c[g.credit];
        if (hits > 0 && !ChkMustSym(g, c))
            continue; // disqualified by its first hit
        // Counts groups without hits as well, so one such group can block the bonus below, while a
        // disqualified group cannot.
        ++valid;
        *count += hits;
        // An orValue of 0 ends up here even without hits and earns the full rate, which also keeps
        // zero out of the division below. Otherwise each hit earns a share: rate 30, orValue 3 and
        // 2 hits give 20.
        if (hits >= g.orValue) {
            *weight += g.rate;
            ++full;
        } else {
            *weight += (g.rate / g.orValue) * hits;
        }
    }
    *weight += c[kScoreAddsCounter];
    // The bonus takes at least five counted groups, all of them full.
    if (valid > 4 && full == valid)
        *weight += 50;
}

// One unmet group costs the deductions of all groups, not just its own: with deductions 10 and 20,
// missing only the second gives 30. Groups with a need of 0 cannot fail but still add to the sum.
int Run::MatchMustSym(const CompiledRecord &r, const int32_t *c) const
{
    const CardinalGroup *groups = m_ix.cardinalGroups() + r.firstCardinal;
    bool holds = true;
    int deduction = 0;
    for (uint32_t j = 0; j < r.cardinalCount; ++j) {
        deduction += groups[j].deduct;
        if (groups[j].need > 0 && c[groups[j].counter] < groups[j].need)
            holds = false;
    }
    return holds ? 0 : deduction;
}

// Expects an index of 0 or more; callers test for negative values, which stand for no defect.
ScoringError Run::error(int32_t defect) const
{
    const RuleDefect &d = m_ix.defects()[static_cast<size_t>(defect)];
    return { d.syndromeId, d.field, d.message };
}

// Returns a value only for a data error; a rejected record and an accepted one both give nullopt,
// the accepted one having been pushed to candidates. The order of the checks decides which defects
// surface: a broken rule in an inactive record, or one outside the departments, does not end the
// run.
std::optional<ScoringError> Run::evaluate(uint32_t record, int outPreLmt)
{
    const CompiledRecord &r = m_ix.records()[record];
    if (!r.active || !inDepartment(r))
        return std::nullopt;
    if (m_mainActive) {
        if (!r.hasCardinal)
            return std::nullopt;
        // Tested before ChkPrimarySymptom, so with main symptoms given the defect is reported
        // whatever the score.
        if (r.cardinalDefect >= 0)
            return error(r.cardinalDefect);
        if (!ChkPrimarySymptom(r))
            return std::nullopt;
    }
    for (const ComboRule *rule : { &r.decWeight, &r.diffDiag, &r.symMod }) {
        if (rule->defect >= 0)
            return error(rule->defect);
    }
    // The pointer stays valid because nothing below calls slotOf. The slot belongs to this run, as
    // only records marked by slotOf are evaluated.
    const int32_t *c = m_s.counters.data() + m_s.records[record].slot;
    const int decWeight = GetAddSymScore1(r.decWeight, 1, c, nullptr, nullptr);
    const int decRate = GetAddSymScore1(r.diffDiag, 2, c, nullptr, nullptr);
    int matchModFlag = -1;
    int32_t flagDefect = -1;
    const int symModScore = GetAddSymScore1(r.symMod, 2, c, &matchModFlag, &flagDefect);
    if (flagDefect >= 0)
        return error(flagDefect);
    int symWeight = 0;
    int symCount = 0;
    GetSymRateAndCount(r, c, &symWeight, &symCount);

    symWeight += symModScore - decRate - decWeight;
    // The limit is applied before the cardinal rule is read, so without main symptoms a cardinal
    // defect is reported only for records that reach it.
    if (symWeight < outPreLmt)
        return std::nullopt;
    if (r.hasCardinal) {
        if (r.cardinalDefect >= 0)
            return error(r.cardinalDefect);
        const int decMustRate = MatchMustSym(r, c);
        if (decMustRate != 0) {
            symWeight -= decMustRate;
            if (symWeight < outPreLmt)
                return std::nullopt;
        }
    }
    // A score of 0 or less is dropped even when outPreLmt would let it through.
    if (symWeight > 0) {
        // Flag 1 replaces the computed score: a record at 35 is listed, and sorted, at 150.
        if (matchModFlag == 1)
            symWeight = 150;
        m_s.candidates.push_back({ symWeight, symCount, record });
    }
    return std::nullopt;
}

std::optional<ScoringError> Run::score(const std::vector<std::string> &symIds, int outPreLmt,
    std::string_view depStr, std::string_view chief)
{
    // Comes before any stamping, since the department and symbol stamps below are written with
    // this epoch.
    m_epoch = m_s.nextEpoch();
    m_s.used = 0;
    m_s.distinctSymbols.clear();
    m_s.mainSymbols.clear();
    m_s.candidates.clear();

    for (std::string_view dep : rule_text::split(depStr, ',')) {
        const uint32_t d = m_ix.department(dep);
        if (d != kNoSymbol)
            m_s.departmentStamp[d] = m_epoch;
    }
    // Depends on the text, not on known ids: if none of the main ids is in the index, the filter
    // still applies and no record becomes a candidate.
    m_mainActive = !chief.empty();
    // Filled before the consultation's ids are walked, because isMain decides on the bonus there.
    // Padding lets "123" match "00123".
    for (std::string_view id : rule_text::split(chief, ',')) {
        const uint32_t sym = m_ix.symbol(rule_text::padSymId(id));
        if (sym != kNoSymbol)
            m_s.mainSymbols.push_back(sym);
    }

    // Gather the counters of every syndrome that shares an id with the consultation.
    for (const std::string &id : symIds) {
        const uint32_t sym = m_ix.symbol(id);
        if (sym == kNoSymbol)
            continue;
        const bool main = isMain(sym);
        const Posting *end = nullptr;
        // List postings count for every occurrence of an id, so an id given twice adds its hits
        // and weight twice.
        for (const Posting *p = m_ix.listPostings(sym, &end); p != end; ++p) {
            const uint32_t slot = slotOf(p->record); // may grow the counters
            int32_t *c = m_s.counters.data() + slot;
            ++c[p->counter()];
            c[kScoreAddsCounter] += static_cast<int32_t>(p->weight() + (main ? p->bonus() : 0));
        }
        if (m_s.symbolStamp[sym] != m_epoch) {
            m_s.symbolStamp[sym] = m_epoch;
            m_s.distinctSymbols.push_back(sym);
        }
    }
    // Set postings count once per distinct id, hence the separate pass over the list without
    // repeats.
    for (uint32_t sym : m_s.distinctSymbols) {
        const Posting *end = nullptr;
        for (const Posting *p = m_ix.setPostings(sym, &end); p != end; ++p) {
            const uint32_t slot = slotOf(p->record);
            ++m_s.counters[slot + p->counter()];
        }
    }
    // Syndromes with a broken rule end the run when they are reached, touched or not.
    for (uint32_t record : m_ix.defectiveRecords())
        slotOf(record);

    // Evaluate in table order; the bitmap is cleared on the way.
    std::optional<ScoringError> failure;
    // After a failure the loop still runs on to clear the remaining words; bits left behind would
    // make the next run evaluate records it never touched.
    for (size_t w = 0; w < m_s.recordBits.size(); ++w) {
        uint64_t bits = m_s.recordBits[w];
        if (bits == 0)
            continue;
        m_s.recordBits[w] = 0;
        while (bits != 0 && !failure) {
            // The lowest set bit gives the next record, such as bit 6 of word 1 for record 70; the
            // line after removes that bit.
            const auto record = static_cast<uint32_t>(w * 64 + std::countr_zero(bits));
            bits &= bits - 1;
            failure = evaluate(record, outPreLmt);
        }
    }
    return failure;
}

} // namespace

// Clears the list first, so an empty table or a run without matches leaves it empty. On a data
// error the candidates found so far are still sorted and returned.
std::optional<ScoringError> GetIllBySymLst(const DiseaseTable &table,
    const std::vector<std::string> &LstSymId, int OutCountLmt, int OutPreLmt, int SortType,
    TIllList &DiseaseLst, std::string_view DepStr, std::string_view ChiefComplainStr)
{
    DiseaseLst.clear();
    if (table.MaxId() == 0)
        return std::nullopt;
    Scratch &s = t_scratch;
    s.prepare(table);
    Run run(table, s);
    const std::optional<ScoringError> failure
        = run.score(LstSymId, OutPreLmt, DepStr, ChiefComplainStr);

    // Insertion into the list as the records come gives this order: a new
    // candidate goes before equals, so later records win ties when the count
    // counts, earlier ones when only the score does.
    auto better = [SortType](const Candidate &a, const Candidate &b) {
        // Records are unique among the candidates, so the record comparison settles every tie and
        // the order is fully determined.
        if (a.weight != b.weight)
            return a.weight > b.weight;
        if (SortType != SortByScore) {
            if (a.count != b.count)
                return a.count > b.count;
            return a.record > b.record;
        }
        return a.record < b.record;
    };
    std::vector<Candidate> &cands = s.candidates;
    size_t keep = cands.size();
    // The count limit applies only to a complete run; a negative limit counts as 0.
    if (!failure)
        keep = std::min(keep, static_cast<size_t>(std::max(OutCountLmt, 0)));
    // Only the first keep entries are put in order; the rest are not read again.
    std::partial_sort(
        cands.begin(), cands.begin() + static_cast<std::ptrdiff_t>(keep), cands.end(), better);
    DiseaseLst.reserve(keep);
    for (size_t i = 0; i < keep; ++i) {
        const TDisease &d = table[static_cast<int>(cands[i].record)];
        TIll ill;
        ill.Id = d.Id;
        ill.Name = d.Name;
        ill.SymWeight = cands[i].weight;
        ill.SymCount = cands[i].count;
        ill.FromType = 1;
        ill.Tre = d.Tre;
        ill.Pre = d.Pre;
        ill.AcuId = d.AcuId;
        ill.reference = d.reference;
        DiseaseLst.push_back(std::move(ill));
    }
    return failure;
}

} // namespace hs
