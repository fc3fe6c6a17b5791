#include "engine/compiled_rules.h"
#include "engine/rule_text.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace hs::rules {

namespace {

using rule_text::groupChar;
using rule_text::groupIndex;
using rule_text::isDigit;
using rule_text::split;

constexpr size_t kMaxGroups = 15; // symptom groups of SymIdStr
constexpr size_t kMaxComboGroups = 10; // groups of one combination alternative
constexpr size_t kMaxCardinalGroups = 5; // must-have groups
constexpr size_t kIdLength = 5;

uint64_t symbolKey(std::string_view id)
{
    uint64_t key = 0;
    for (size_t i = 0; i < kIdLength; ++i)
        key |= static_cast<uint64_t>(static_cast<unsigned char>(id[i])) << (8 * i);
    return key;
}

// The symptom id of a SymIdStr item: characters 6 to 10; an item shorter than
// ten characters has none.
std::string_view itemId(std::string_view item)
{
    return item.size() >= 10 ? item.substr(5, kIdLength) : std::string_view();
}

// Ids of a combination or cardinal group: five characters each after the three
// digits; a shorter tail is no id.
template <typename Fn> void forEachGroupId(std::string_view group, Fn &&fn)
{
    for (size_t pos = 3; pos + kIdLength <= group.size(); pos += kIdLength)
        fn(group.substr(pos, kIdLength));
}

bool hasLeadingDigits(std::string_view group)
{
    return group.size() >= 3 && isDigit(group[0]) && isDigit(group[1]) && isDigit(group[2]);
}

int twoDigits(std::string_view text, size_t pos)
{
    return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

std::string quoted(std::string_view text)
{
    return "“" + std::string(text) + "”";
}

struct RawPosting
{
    uint32_t symbol;
    Posting posting;
};

} // namespace

class RuleCompiler
{
public:
    explicit RuleCompiler(RuleIndex &ix)
        : m_ix(ix)
    {
    }

    void compile(const std::vector<TDisease> &rows);

private:
    void compileRecord(uint32_t index, const TDisease &row);
    void compileRating(const TDisease &row, CompiledRecord &rec);
    ComboRule compileCombo(
        const TDisease &row, std::string_view text, const char *field, const std::string *flags);
    void compileCardinal(const TDisease &row, CompiledRecord &rec);

    uint32_t intern(std::string_view id);
    uint32_t internDepartment(std::string_view dep);
    uint32_t newCounter() { return m_nextCounter++; }
    void addList(uint32_t symbol, uint32_t counter, uint32_t bonus, uint32_t weight);
    void addSet(uint32_t symbol, uint32_t counter);
    int32_t addDefect(const TDisease &row, const char *field, std::string message, bool fatal);
    static void buildCsr(std::vector<RawPosting> &raw, uint32_t symbols,
        std::vector<uint32_t> &offsets, std::vector<Posting> &postings);

    RuleIndex &m_ix;
    uint32_t m_record = 0;
    uint32_t m_nextCounter = 0;
    std::vector<RawPosting> m_rawList;
    std::vector<RawPosting> m_rawSet;
};

void RuleCompiler::compile(const std::vector<TDisease> &rows)
{
    m_ix.clear();
    m_ix.m_records.reserve(rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
        compileRecord(i, rows[i]);
    const auto symbols = static_cast<uint32_t>(m_ix.m_symbols.size());
    buildCsr(m_rawList, symbols, m_ix.m_symbolOffsetsList, m_ix.m_postingsList);
    buildCsr(m_rawSet, symbols, m_ix.m_symbolOffsetsSet, m_ix.m_postingsSet);
}

void RuleCompiler::compileRecord(uint32_t index, const TDisease &row)
{
    m_record = index;
    m_nextCounter = kFirstFreeCounter;
    CompiledRecord rec;
    rec.id = row.Id;
    rec.active = row.Id != 0 && row.SymIdStr.size() >= 10;
    if (rec.active) {
        rec.firstDep = static_cast<uint32_t>(m_ix.m_recordDeps.size());
        m_ix.m_recordDeps.push_back(internDepartment(row.Dep1));
        for (std::string_view dep : split(row.Dep2, ','))
            m_ix.m_recordDeps.push_back(internDepartment(dep));
        rec.depCount = static_cast<uint32_t>(m_ix.m_recordDeps.size()) - rec.firstDep;

        compileRating(row, rec);
        rec.decWeight = compileCombo(row, row.DecWeightSymIdStr, "DecWeightSymIdStr", nullptr);
        rec.diffDiag
            = compileCombo(row, row.DifferentialDiagnosis, "DifferentialDiagnosisIdStr", nullptr);
        rec.symMod = compileCombo(row, row.SymModIdStr, "SymModIdStr", &row.MatchModFlagStr);
        compileCardinal(row, rec);
        if (rec.decWeight.defect >= 0 || rec.diffDiag.defect >= 0 || rec.symMod.defect >= 0
            || rec.cardinalDefect >= 0)
            m_ix.m_defectiveRecords.push_back(index);
    }
    rec.counterCount = m_nextCounter;
    m_ix.m_records.push_back(rec);
}

void RuleCompiler::compileRating(const TDisease &row, CompiledRecord &rec)
{
    const size_t groups = std::min(row.ORValue.size(), kMaxGroups);
    std::array<int, kMaxGroups + 1> orValue {};
    std::array<int, kMaxGroups + 1> rate {};
    for (size_t i = 0; i < groups; ++i) {
        if (!isDigit(row.ORValue[i])) {
            addDefect(row, "[OR]",
                "第" + std::to_string(i + 1) + "位不是数字" + quoted(row.ORValue)
                    + "，该证型的症状组评分按 0 计",
                false);
            return;
        }
        orValue[i + 1] = row.ORValue[i] - '0';
    }
    for (size_t i = 0; i < groups; ++i) {
        const size_t pos = 2 * i;
        if (pos + 1 >= row.Weight.size() || !isDigit(row.Weight[pos])
            || !isDigit(row.Weight[pos + 1])) {
            addDefect(row, "Weight",
                "第" + std::to_string(i + 1) + "组的两位分值缺失或不是数字" + quoted(row.Weight)
                    + "，该证型的症状组评分按 0 计",
                false);
            return;
        }
        rate[i + 1] = twoDigits(row.Weight, pos);
    }
    rec.ratingValid = true;

    const std::vector<std::string_view> items = split(row.SymIdStr, '-');
    auto firstItemOf = [&items](int group) -> size_t {
        const char gc = groupChar(group);
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].size() >= 2 && items[i][0] == gc && items[i][1] == '1')
                return i;
        }
        return items.size();
    };

    std::array<uint32_t, kMaxGroups + 1> credit {};
    credit.fill(kSinkCounter);
    rec.firstRating = static_cast<uint32_t>(m_ix.m_ratingGroups.size());
    for (int g = 1; g <= static_cast<int>(groups); ++g) {
        if (orValue[g] == 0)
            continue;
        RatingGroup rg;
        rg.orValue = static_cast<uint8_t>(orValue[g]);
        rg.rate = static_cast<uint8_t>(rate[g]);
        rg.credit = credit[g] = newCounter();
        const size_t first = firstItemOf(g);
        const char must = first < items.size() && items[first].size() >= 3 ? items[first][2] : '0';
        if (isDigit(must) && must != '0') {
            // The stretch runs from the group's first item to the first item of the
            // next group, or to the end of the string.
            const size_t next
                = g < static_cast<int>(kMaxGroups) ? firstItemOf(g + 1) : items.size();
            const size_t end = std::max(next, first);
            if (must == '9') {
                rg.mustNeed = static_cast<uint32_t>(end - first); // empty stretch: passes
            } else {
                rg.mustNeed = static_cast<uint32_t>(must - '0');
            }
            if (rg.mustNeed > 0) {
                rg.must = newCounter();
                for (size_t i = first; i < end; ++i) {
                    const std::string_view id = itemId(items[i]);
                    if (id.empty() || (must != '9' && items[i][2] != must))
                        continue;
                    addSet(intern(id), rg.must);
                }
            }
        }
        m_ix.m_ratingGroups.push_back(rg);
    }
    rec.ratingCount = static_cast<uint32_t>(m_ix.m_ratingGroups.size()) - rec.firstRating;

    // Each id is credited to the first item holding it; items of an unknown group
    // are left out of the search.
    std::unordered_set<uint32_t> seen;
    for (std::string_view item : items) {
        if (item.empty())
            continue;
        const int g = groupIndex(item[0]);
        const std::string_view id = itemId(item);
        if (g == 0 || id.empty())
            continue;
        const uint32_t sym = intern(id);
        if (!seen.insert(sym).second)
            continue;
        const uint32_t weight = item.size() >= 4 && isDigit(item[3]) ? item[3] - '0' : 0;
        uint32_t bonus = 0;
        if (orValue[g] > 0) {
            const int q = rate[g] / orValue[g];
            if (q >= 8)
                bonus = static_cast<uint32_t>((2 * q + 5) / 10); // q * 0.2, rounded
        }
        addList(sym, credit[g], bonus, weight);
    }
}

ComboRule RuleCompiler::compileCombo(
    const TDisease &row, std::string_view text, const char *field, const std::string *flags)
{
    ComboRule rule;
    std::vector<std::vector<std::string_view>> alternatives;
    for (std::string_view alt : split(text, '&')) {
        if (alt.empty())
            break; // an empty alternative ends the list
        std::vector<std::string_view> groups = split(alt, '-');
        if (groups.size() > kMaxComboGroups)
            groups.resize(kMaxComboGroups);
        for (size_t j = 0; j < groups.size(); ++j) {
            if (!hasLeadingDigits(groups[j])) {
                rule.defect = addDefect(row, field,
                    "第" + std::to_string(alternatives.size() + 1) + "个选项第"
                        + std::to_string(j + 1) + "组" + quoted(groups[j])
                        + "的计数或两位分值不是数字",
                    true);
                return rule;
            }
        }
        alternatives.push_back(std::move(groups));
    }

    rule.firstAlt = static_cast<uint32_t>(m_ix.m_comboAlts.size());
    rule.altCount = static_cast<uint32_t>(alternatives.size());
    for (size_t p = 0; p < alternatives.size(); ++p) {
        ComboAlt alt;
        alt.firstGroup = static_cast<uint32_t>(m_ix.m_comboGroups.size());
        alt.groupCount = static_cast<uint32_t>(alternatives[p].size());
        if (flags && !flags->empty() && p < kMaxGroups && p < flags->size()) {
            const char c = (*flags)[p];
            if (isDigit(c)) {
                alt.flag = c - '0';
            } else {
                alt.flag = kBadFlag;
                alt.flagDefect = addDefect(row, "MatchModFlag",
                    "第" + std::to_string(p + 1) + "位标志不是数字" + quoted(*flags), true);
            }
        }
        for (std::string_view group : alternatives[p]) {
            ComboGroup cg;
            cg.need = static_cast<uint8_t>(group[0] - '0');
            cg.score = static_cast<uint8_t>(twoDigits(group, 1));
            cg.counter = newCounter();
            forEachGroupId(group, [&](std::string_view id) { addSet(intern(id), cg.counter); });
            m_ix.m_comboGroups.push_back(cg);
        }
        m_ix.m_comboAlts.push_back(alt);
    }
    return rule;
}

void RuleCompiler::compileCardinal(const TDisease &row, CompiledRecord &rec)
{
    rec.hasCardinal = !row.CardinalSymptom.empty();
    std::vector<std::string_view> groups = split(row.CardinalSymptom, '-');
    if (groups.size() > kMaxCardinalGroups)
        groups.resize(kMaxCardinalGroups);
    for (size_t j = 0; j < groups.size(); ++j) {
        if (!hasLeadingDigits(groups[j])) {
            rec.cardinalDefect = addDefect(row, "CardinalSymptomIdStr",
                "第" + std::to_string(j + 1) + "组" + quoted(groups[j])
                    + "的计数或两位扣分不是数字",
                true);
            return;
        }
    }
    rec.firstCardinal = static_cast<uint32_t>(m_ix.m_cardinalGroups.size());
    rec.cardinalCount = static_cast<uint32_t>(groups.size());
    for (std::string_view group : groups) {
        CardinalGroup cg;
        cg.need = static_cast<uint8_t>(group[0] - '0');
        cg.deduct = static_cast<uint8_t>(twoDigits(group, 1));
        cg.firstId = static_cast<uint32_t>(m_ix.m_cardinalSymbols.size());
        // Groups that need nothing never count hits and never hold the main symptom.
        if (cg.need > 0) {
            cg.counter = newCounter();
            forEachGroupId(group, [&](std::string_view id) {
                const uint32_t sym = intern(id);
                m_ix.m_cardinalSymbols.push_back(sym);
                addSet(sym, cg.counter);
            });
        } else {
            cg.counter = kSinkCounter;
        }
        cg.idCount = static_cast<uint32_t>(m_ix.m_cardinalSymbols.size()) - cg.firstId;
        m_ix.m_cardinalGroups.push_back(cg);
    }
}

uint32_t RuleCompiler::intern(std::string_view id)
{
    const auto [it, added]
        = m_ix.m_symbols.try_emplace(symbolKey(id), static_cast<uint32_t>(m_ix.m_symbols.size()));
    (void)added;
    return it->second;
}

uint32_t RuleCompiler::internDepartment(std::string_view dep)
{
    const auto [it, added] = m_ix.m_departments.try_emplace(
        std::string(dep), static_cast<uint32_t>(m_ix.m_departments.size()));
    (void)added;
    return it->second;
}

void RuleCompiler::addList(uint32_t symbol, uint32_t counter, uint32_t bonus, uint32_t weight)
{
    m_rawList.push_back({ symbol, { m_record, counter << 9 | bonus << 4 | weight } });
}

void RuleCompiler::addSet(uint32_t symbol, uint32_t counter)
{
    m_rawSet.push_back({ symbol, { m_record, counter << 9 } });
}

int32_t RuleCompiler::addDefect(
    const TDisease &row, const char *field, std::string message, bool fatal)
{
    RuleDefect d;
    d.recordIndex = static_cast<int>(m_record);
    d.syndromeId = row.Id;
    d.field = field;
    d.message
        = "知识数据错误：syn 表 ID " + std::to_string(row.Id) + " 的 " + field + " " + message;
    d.fatal = fatal;
    m_ix.m_defects.push_back(std::move(d));
    return static_cast<int32_t>(m_ix.m_defects.size()) - 1;
}

void RuleCompiler::buildCsr(std::vector<RawPosting> &raw, uint32_t symbols,
    std::vector<uint32_t> &offsets, std::vector<Posting> &postings)
{
    // Counting sort by symbol; within a symbol the postings stay in record order.
    offsets.assign(symbols + 1, 0);
    for (const RawPosting &r : raw)
        ++offsets[r.symbol + 1];
    for (uint32_t s = 0; s < symbols; ++s)
        offsets[s + 1] += offsets[s];
    postings.resize(raw.size());
    std::vector<uint32_t> fill(offsets.begin(), offsets.end() - 1);
    for (const RawPosting &r : raw)
        postings[fill[r.symbol]++] = r.posting;
    raw.clear();
    raw.shrink_to_fit();
}

void RuleIndex::build(const std::vector<TDisease> &rows)
{
    RuleCompiler(*this).compile(rows);
}

void RuleIndex::clear()
{
    *this = RuleIndex();
}

uint32_t RuleIndex::symbol(std::string_view id) const
{
    if (id.size() != kIdLength)
        return kNoSymbol;
    const auto it = m_symbols.find(symbolKey(id));
    return it == m_symbols.end() ? kNoSymbol : it->second;
}

uint32_t RuleIndex::department(std::string_view dep) const
{
    const auto it = m_departments.find(std::string(dep));
    return it == m_departments.end() ? kNoSymbol : it->second;
}

const Posting *RuleIndex::listPostings(uint32_t sym, const Posting **end) const
{
    *end = m_postingsList.data() + m_symbolOffsetsList[sym + 1];
    return m_postingsList.data() + m_symbolOffsetsList[sym];
}

const Posting *RuleIndex::setPostings(uint32_t sym, const Posting **end) const
{
    *end = m_postingsSet.data() + m_symbolOffsetsSet[sym + 1];
    return m_postingsSet.data() + m_symbolOffsetsSet[sym];
}

size_t RuleIndex::memoryBytes() const
{
    auto bytes = [](const auto &v) { return v.capacity() * sizeof(v[0]); };
    size_t total = sizeof(*this) + bytes(m_records) + bytes(m_defectiveRecords)
        + bytes(m_ratingGroups) + bytes(m_comboAlts) + bytes(m_comboGroups)
        + bytes(m_cardinalGroups) + bytes(m_cardinalSymbols) + bytes(m_recordDeps)
        + bytes(m_symbolOffsetsList) + bytes(m_postingsList) + bytes(m_symbolOffsetsSet)
        + bytes(m_postingsSet);
    for (const RuleDefect &d : m_defects)
        total += sizeof(d) + d.field.capacity() + d.message.capacity();
    // Hash nodes: key, value and the next pointer, plus the bucket array.
    total += m_symbols.size() * (sizeof(uint64_t) + sizeof(uint32_t) + 2 * sizeof(void *))
        + m_symbols.bucket_count() * sizeof(void *);
    for (const auto &[name, idx] : m_departments)
        total += name.capacity() + sizeof(std::string) + sizeof(idx) + 2 * sizeof(void *);
    total += m_departments.bucket_count() * sizeof(void *);
    return total;
}

} // namespace hs::rules
