#include "tests/engine/reference_scoring.h"

#include <cmath>

namespace hs::reference {

namespace {

struct ConvertError
{
    std::string field;
};

std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    if (s.empty())
        return out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::string Pad5(const std::string &s)
{
    return s.size() >= 5 ? s : std::string(5 - s.size(), '0') + s;
}

bool InList(const std::vector<std::string> &list, const std::string &s)
{
    for (const std::string &x : list) {
        if (x == s)
            return true;
    }
    return false;
}

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

int GroupNo(char c)
{
    if (c >= '1' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

char GroupCh(int g)
{
    return g <= 9 ? static_cast<char>('0' + g) : static_cast<char>('a' + g - 10);
}

// A combination or cardinal group: N, two digits, then five-character ids.
struct Group
{
    int n = 0;
    int s = 0;
    std::vector<std::string> ids;
};

Group ReadGroup(const std::string &text, const std::string &field)
{
    if (text.size() < 3 || !Digit(text[0]) || !Digit(text[1]) || !Digit(text[2]))
        throw ConvertError { field };
    Group g;
    g.n = text[0] - '0';
    g.s = std::stoi(text.substr(1, 2));
    for (size_t p = 3; p + 5 <= text.size(); p += 5)
        g.ids.push_back(text.substr(p, 5));
    return g;
}

int Hits(const Group &g, const std::vector<std::string> &lst)
{
    int hits = 0;
    for (const std::string &id : g.ids) {
        if (InList(lst, id))
            ++hits;
    }
    return hits;
}

int GetAddSymSocre(const std::vector<Group> &alt, const std::vector<std::string> &lst)
{
    int score = 0;
    for (const Group &g : alt) {
        const int hits = Hits(g, lst);
        if (g.n > 0) {
            if (hits < g.n)
                return 0;
            score += g.s;
        } else if (hits >= 1) {
            score += g.s;
        }
    }
    return score;
}

int GetAddSymScore1(const std::string &rule, int mode, const std::vector<std::string> &lst,
    const std::string &field, const std::string *flags, int &matchModFlag)
{
    std::vector<std::vector<Group>> alts;
    for (const std::string &alt : Split(rule, '&')) {
        if (alt.empty())
            break;
        std::vector<Group> groups;
        const std::vector<std::string> parts = Split(alt, '-');
        for (size_t j = 0; j < parts.size() && j < 10; ++j)
            groups.push_back(ReadGroup(parts[j], field));
        alts.push_back(groups);
    }
    int result = 0;
    for (size_t p = 0; p < alts.size(); ++p) {
        const int score = GetAddSymSocre(alts[p], lst);
        if (mode == 1) {
            result += score;
        } else if (score > result) {
            result = score;
            if (flags) {
                matchModFlag = -1;
                if (!flags->empty() && p + 1 <= 15 && p < flags->size()) {
                    if (!Digit((*flags)[p]))
                        throw ConvertError { "MatchModFlag" };
                    matchModFlag = (*flags)[p] - '0';
                }
            }
        }
    }
    return result;
}

std::vector<Group> ReadCardinal(const std::string &text)
{
    std::vector<Group> groups;
    const std::vector<std::string> parts = Split(text, '-');
    for (size_t j = 0; j < parts.size() && j < 5; ++j)
        groups.push_back(ReadGroup(parts[j], "CardinalSymptomIdStr"));
    return groups;
}

bool ChkPrimarySymptom(const std::vector<Group> &cardinal, const std::vector<std::string> &mainIds)
{
    for (const Group &g : cardinal) {
        if (g.n <= 0)
            continue;
        for (const std::string &id : g.ids) {
            if (InList(mainIds, id))
                return true;
        }
    }
    return false;
}

// DecMustRate: 0 when the must rule holds, otherwise the deductions of all groups.
int MatchMustSym(const std::vector<Group> &cardinal, const std::vector<std::string> &lst)
{
    bool holds = true;
    int sum = 0;
    for (const Group &g : cardinal) {
        sum += g.s;
        if (g.n > 0 && Hits(g, lst) < g.n)
            holds = false;
    }
    return holds ? 0 : sum;
}

std::string ItemId(const std::string &item)
{
    return item.size() >= 10 ? item.substr(5, 5) : std::string();
}

bool ChkMustSym(const std::vector<std::string> &items, int g, const std::vector<std::string> &lst)
{
    auto firstOf = [&items](int group) {
        for (size_t j = 0; j < items.size(); ++j) {
            if (items[j].size() >= 2 && items[j][0] == GroupCh(group) && items[j][1] == '1')
                return static_cast<long>(j);
        }
        return -1L;
    };
    const long a = firstOf(g);
    if (a < 0)
        return true;
    if (items[a].size() < 3)
        return true;
    const char c = items[a][2];
    if (!Digit(c) || c == '0')
        return true;
    long end = static_cast<long>(items.size());
    if (g < 15) {
        const long b = firstOf(g + 1);
        if (b >= 0)
            end = b;
    }
    int counted = 0;
    bool allFound = true;
    for (long j = a; j < end; ++j) {
        const std::string id = ItemId(items[j]);
        const bool found = !id.empty() && InList(lst, id);
        if (found && items[j][2] == c)
            ++counted;
        if (!found)
            allFound = false;
    }
    return c == '9' ? allFound : counted >= c - '0';
}

void GetSymRateAndCount(const TDisease &d, const std::vector<std::string> &lst,
    const std::vector<std::string> &mainIds, int &symWeight, int &symCount)
{
    symWeight = 0;
    symCount = 0;
    int orv[16] = {};
    int rate[16] = {};
    const size_t n = d.ORValue.size() < 15 ? d.ORValue.size() : 15;
    for (size_t i = 1; i <= n; ++i) {
        if (!Digit(d.ORValue[i - 1]))
            return;
        orv[i] = d.ORValue[i - 1] - '0';
        if (d.Weight.size() < 2 * i || !Digit(d.Weight[2 * i - 2]) || !Digit(d.Weight[2 * i - 1]))
            return;
        rate[i] = std::stoi(d.Weight.substr(2 * i - 2, 2));
    }
    const std::vector<std::string> items = Split(d.SymIdStr, '-');
    int hits[16] = {};
    bool out[16] = {};
    int scoreAdds = 0;
    for (const std::string &s : lst) {
        long found = -1;
        for (size_t j = 0; j < items.size(); ++j) {
            if (!items[j].empty() && GroupNo(items[j][0]) != 0 && ItemId(items[j]) == s) {
                found = static_cast<long>(j);
                break;
            }
        }
        if (found < 0)
            continue;
        const std::string &item = items[found];
        const int g = GroupNo(item[0]);
        scoreAdds += Digit(item[3]) ? item[3] - '0' : 0;
        if (!out[g]) {
            ++hits[g];
            if (!ChkMustSym(items, g, lst))
                out[g] = true;
        }
        if (InList(mainIds, s) && orv[g] > 0) {
            const int q = rate[g] / orv[g];
            if (q >= 8)
                scoreAdds += static_cast<int>(std::lround(q * 0.2));
        }
    }
    int valid = 0;
    int full = 0;
    for (int g = 1; g <= 15; ++g) {
        if (orv[g] <= 0 || out[g])
            continue;
        ++valid;
        symCount += hits[g];
        if (hits[g] >= orv[g]) {
            symWeight += rate[g];
            ++full;
        } else {
            symWeight += rate[g] / orv[g] * hits[g];
        }
    }
    symWeight += scoreAdds;
    if (valid > 4 && valid == full)
        symWeight += 50;
}

} // namespace

std::optional<ScoringError> GetIllBySymLst(const std::vector<TDisease> &DiseaseStuc,
    const std::vector<std::string> &LstSymId, int OutCountLmt, int OutPreLmt, int SortType,
    TIllList &DiseaseLst, const std::string &DepStr, const std::string &ChiefComplainStr)
{
    DiseaseLst.clear();
    std::vector<std::string> mainIds;
    for (const std::string &id : Split(ChiefComplainStr, ','))
        mainIds.push_back(Pad5(id));
    const std::vector<std::string> deps = Split(DepStr, ',');

    int currentId = 0;
    try {
        for (const TDisease &d : DiseaseStuc) {
            currentId = d.Id;
            if (d.Id == 0 || d.SymIdStr.size() < 10)
                continue;
            bool inDep = InList(deps, d.Dep1);
            for (const std::string &dep : Split(d.Dep2, ','))
                inDep = inDep || InList(deps, dep);
            if (!inDep)
                continue;
            if (!ChiefComplainStr.empty()) {
                if (d.CardinalSymptom.empty())
                    continue;
                if (!ChkPrimarySymptom(ReadCardinal(d.CardinalSymptom), mainIds))
                    continue;
            }
            int unused = -1;
            const int decWeight = GetAddSymScore1(
                d.DecWeightSymIdStr, 1, LstSymId, "DecWeightSymIdStr", nullptr, unused);
            const int decRate = GetAddSymScore1(d.DifferentialDiagnosis, 2, LstSymId,
                "DifferentialDiagnosisIdStr", nullptr, unused);
            int matchModFlag = -1;
            const int symModScore = GetAddSymScore1(
                d.SymModIdStr, 2, LstSymId, "SymModIdStr", &d.MatchModFlagStr, matchModFlag);
            int symWeight = 0;
            int symCount = 0;
            GetSymRateAndCount(d, LstSymId, mainIds, symWeight, symCount);
            symWeight = symWeight + symModScore - decRate - decWeight;
            if (symWeight < OutPreLmt)
                continue;
            if (!d.CardinalSymptom.empty()) {
                const int decMustRate = MatchMustSym(ReadCardinal(d.CardinalSymptom), LstSymId);
                if (decMustRate > 0) {
                    symWeight -= decMustRate;
                    if (symWeight < OutPreLmt)
                        continue;
                }
            }
            if (symWeight <= 0)
                continue;
            if (matchModFlag == 1)
                symWeight = 150;
            TIll ill;
            ill.Id = d.Id;
            ill.Name = d.Name;
            ill.SymWeight = symWeight;
            ill.SymCount = symCount;
            ill.FromType = 1;
            ill.Tre = d.Tre;
            ill.Pre = d.Pre;
            ill.AcuId = d.AcuId;
            ill.reference = d.reference;
            size_t pos = 0;
            if (SortType != 0) {
                while (pos < DiseaseLst.size()
                    && (DiseaseLst[pos].SymWeight > symWeight
                        || (DiseaseLst[pos].SymWeight == symWeight
                            && DiseaseLst[pos].SymCount > symCount)))
                    ++pos;
            } else {
                while (pos < DiseaseLst.size() && DiseaseLst[pos].SymWeight >= symWeight)
                    ++pos;
            }
            DiseaseLst.insert(DiseaseLst.begin() + static_cast<long>(pos), ill);
        }
    } catch (const ConvertError &e) {
        // The run ends here; candidates inserted so far stay, uncut.
        return ScoringError { currentId, e.field, "conversion error in " + e.field };
    }
    if (OutCountLmt < static_cast<int>(DiseaseLst.size()))
        DiseaseLst.erase(
            DiseaseLst.begin() + (OutCountLmt > 0 ? OutCountLmt : 0), DiseaseLst.end());
    return std::nullopt;
}

} // namespace hs::reference
