/*
 * Makes up syndrome tables and consultations from a random generator, for code that needs rule
 * strings in the scoring's format. GenerateSyndromes writes each row's strings digit by digit,
 * then may make the row inactive or spoil a rule. GenerateConsultation picks one row, pools ids
 * from its strings and mixes them with ids from the whole vocabulary. Both draw through Dice,
 * which advances a single generator, so adding, removing or reordering a draw changes everything
 * generated after it for the same seed.
 */
#include "engine/synthetic_syndromes.h"

#include "engine/diagnosis_codes.h"
#include "engine/rule_text.h"

#include <algorithm>
#include <cmath>

namespace hs::synthetic {

namespace {

// Holds a reference to the caller's generator, which must outlive it and moves on with the draws.
class Dice
{
public:
    explicit Dice(std::mt19937_64 &rng)
        : m_rng(rng)
    {
    }

    // Gives 0..n-1. For n of 0 or less it returns 0 without a draw, so an empty container still
    // yields index 0 and callers must check for that.
    int upTo(int n) { return n <= 0 ? 0 : static_cast<int>(m_rng() % static_cast<uint64_t>(n)); }
    // Both ends are included; a hi below lo gives lo.
    int between(int lo, int hi) { return lo + upTo(hi - lo + 1); }
    // The top 53 bits scaled by 2^-53 give a value from 0 up to but not including 1, so a p of 0
    // never hits and a p of 1 always does.
    bool chance(double p) { return static_cast<double>(m_rng() >> 11) * 0x1.0p-53 < p; }
    double unit() { return static_cast<double>(m_rng() >> 11) * 0x1.0p-53; }

    // Symptom ids, low ids more often, like the common symptoms of real data.
    std::string symptom(int vocabulary)
    {
        // The power pulls values down: a draw of 0.5 becomes about 0.287, which in a vocabulary of
        // 1001 gives id 288 instead of 501.
        const int id = 1 + static_cast<int>(std::pow(unit(), 1.8) * (vocabulary - 1));
        return rule_text::padSymId(std::to_string(id));
    }

private:
    std::mt19937_64 &m_rng;
};

// The draw below uses upTo(7), so its bound must follow the length of this list.
const char *const kDemographic[]
    = { "01294", "01295", "01292", "01293", "01084", "00990", "00997" };

// Holds for 0..99 only: 7 gives "07". The fixed width matters because fields are found by
// position.
std::string twoDigits(int v)
{
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// Builds alternatives joined by "&", each made of groups joined by "-". A group is one need digit,
// two score digits and its five-digit ids: need 1, score 12 and ids 00007 and 00123 give
// "1120000700123". With an empty own, all ids come from the vocabulary.
std::string comboRule(Dice &dice, const std::vector<std::string> &own, int vocabulary, int maxAlts)
{
    std::string rule;
    const int alts = dice.between(1, maxAlts);
    for (int a = 0; a < alts; ++a) {
        // A doubled "&" now and then puts an empty alternative between two others.
        if (a > 0)
            rule += dice.chance(0.03) ? "&&" : "&";
        const int groups = dice.between(1, dice.chance(0.05) ? 12 : 3);
        for (int g = 0; g < groups; ++g) {
            if (g > 0)
                rule += '-';
            const int ids = dice.between(1, 3);
            // The need never exceeds the number of ids drawn, and 0 makes the group optional.
            rule += static_cast<char>('0' + dice.between(0, std::min(ids, 2)));
            rule += twoDigits(dice.between(3, 40));
            for (int k = 0; k < ids; ++k) {
                rule += !own.empty() && dice.chance(0.6)
                    ? own[static_cast<size_t>(dice.upTo(static_cast<int>(own.size())))]
                    : dice.symptom(vocabulary);
            }
        }
    }
    return rule;
}

// Damages one rule string of the row, chosen at random. Some cases overwrite a character, others
// add a malformed piece, so that an empty string can be hit as well.
void breakOneDigit(Dice &dice, TDisease &d)
{
    auto spoil = [&dice](std::string &s, size_t pos) {
        // An empty string has no position 0, so it stays unchanged.
        if (pos < s.size())
            s[pos] = dice.chance(0.5) ? 'x' : ' ';
    };
    switch (dice.upTo(6)) {
    case 0:
        spoil(d.ORValue, static_cast<size_t>(dice.upTo(static_cast<int>(d.ORValue.size()))));
        break;
    case 1:
        spoil(d.Weight, static_cast<size_t>(dice.upTo(static_cast<int>(d.Weight.size()))));
        break;
    case 2:
        if (d.SymModIdStr.empty())
            d.SymModIdStr = "1x0" + dice.symptom(50);
        else
            spoil(d.SymModIdStr, 1);
        // Position 1 is the first score digit of the first group, the same place the "x" takes in
        // the rule made for an empty string.
        break;
    case 3:
        d.CardinalSymptom = d.CardinalSymptom.empty() ? "1a" : d.CardinalSymptom + "-x05";
        break;
    case 4:
        d.DecWeightSymIdStr += d.DecWeightSymIdStr.empty() ? "12" : "-";
        break;
    default:
        d.MatchModFlagStr = "y" + d.MatchModFlagStr;
        break;
    }
}

} // namespace

// Generates the rows in order from one seed. The Id is the position plus one, except in rows made
// inactive by an Id of 0.
std::vector<TDisease> GenerateSyndromes(const SyndromeOptions &options)
{
    std::mt19937_64 rng(options.seed);
    Dice dice(rng);
    std::vector<TDisease> table;
    table.reserve(static_cast<size_t>(options.syndromes));
    for (int i = 0; i < options.syndromes; ++i) {
        TDisease d;
        d.Id = i + 1;
        d.Name = "证型" + std::to_string(d.Id) + (dice.chance(0.2) ? "（合证）" : "");
        d.Tre = "治法" + std::to_string(d.Id);
        d.Pre = "[{\"id\":" + std::to_string(1000 + d.Id) + ",\"name\":\"方" + std::to_string(d.Id)
            + "\",\"herCount\":5,\"taboo\":\"\",\"remark\":\"\"}]";
        d.AcuId = dice.between(0, 500);
        d.reference = dice.chance(0.5) ? "文献" + std::to_string(d.Id) : "";
        d.Dep1 = std::to_string(dice.between(1, 42));
        if (dice.chance(0.3))
            d.Dep2
                = std::to_string(dice.between(1, 42)) + "," + std::to_string(dice.between(1, 42));

        // Symptom groups and their items.
        const int groups = dice.chance(0.05) ? dice.between(10, 15) : dice.between(2, 7);
        // Collects the ids of this row so that the later rules can refer to symptoms the row
        // really has.
        std::vector<std::string> own;
        for (int g = 1; g <= groups; ++g) {
            const int items = dice.between(1, 4);
            const double r = dice.unit();
            // About 80% of the groups get '0', 7% '1', 5% '2' and 8% '9'.
            const char must = r < 0.8 ? '0' : r < 0.87 ? '1' : r < 0.92 ? '2' : '9';
            int orValue = dice.chance(0.1) ? 0 : dice.between(1, std::min(items, 3));
            // Each group adds one character here and two to Weight, so group g sits at index g-1
            // in the one and 2*(g-1) in the other.
            d.ORValue += static_cast<char>('0' + orValue);
            d.Weight += twoDigits(dice.between(8, 60));
            for (int k = 1; k <= items; ++k) {
                // About 3% of the items repeat an id already used in the row; a few others take a
                // demographic code.
                std::string id = !own.empty() && dice.chance(0.03)
                    ? own[static_cast<size_t>(dice.upTo(static_cast<int>(own.size())))]
                    : dice.chance(0.04) ? kDemographic[dice.upTo(7)]
                                        : dice.symptom(options.vocabulary);
                std::string item;
                // An item is ten characters, five of them before the id: group 2, item 1, must
                // '0', digit 3 and id 00123 give "2103000123". The rare 'g' lies outside the group
                // characters, for which groupIndex returns 0.
                item += dice.chance(0.01) ? 'g' : rule_text::groupChar(g);
                item += static_cast<char>('0' + std::min(k, 9));
                // The first item always carries the group's must digit; later ones share it half
                // of the time.
                item += k == 1 ? must : (must != '0' && dice.chance(0.5) ? must : '0');
                item += static_cast<char>('0' + dice.between(0, 5));
                item += '0';
                item += id;
                if (!d.SymIdStr.empty())
                    d.SymIdStr += '-';
                d.SymIdStr += item;
                own.push_back(id);
            }
        }
        if (dice.chance(0.5)) {
            const int cg = dice.between(1, 3);
            for (int j = 0; j < cg; ++j) {
                if (j > 0)
                    d.CardinalSymptom += '-';
                d.CardinalSymptom += static_cast<char>('0' + dice.between(0, 2));
                d.CardinalSymptom += twoDigits(dice.between(5, 40));
                // Indexing own is fine here, as a row has at least two groups with one item or
                // more each.
                const int ids = dice.between(1, 3);
                for (int k = 0; k < ids; ++k)
                    d.CardinalSymptom += dice.chance(0.8)
                        ? own[static_cast<size_t>(dice.upTo(static_cast<int>(own.size())))]
                        : dice.symptom(options.vocabulary);
            }
        }
        // These two rules get no own ids, so they rest on symptoms from the whole vocabulary,
        // while SymModIdStr below leans on the row's own.
        if (dice.chance(0.3))
            d.DifferentialDiagnosis = comboRule(dice, {}, options.vocabulary, 2);
        if (dice.chance(0.2))
            d.DecWeightSymIdStr = comboRule(dice, {}, options.vocabulary, 2);
        if (dice.chance(0.4)) {
            d.SymModIdStr = comboRule(dice, own, options.vocabulary, 3);
            if (dice.chance(0.6)) {
                // Drawn apart from the number of alternatives, so there may be fewer or more flags
                // than alternatives.
                const int flags = dice.between(1, 3);
                for (int k = 0; k < flags; ++k)
                    d.MatchModFlagStr += dice.chance(0.25) ? '1' : '0';
            }
        }
        // Two ways to make a row inactive: Id 0, or a symptom string cut to nine characters, one
        // short of a single item.
        if (dice.chance(options.inactiveRate)) {
            if (dice.chance(0.5))
                d.Id = 0;
            else
                d.SymIdStr = d.SymIdStr.substr(0, 9);
        }
        // Comes last so that it works on the finished strings; an inactive row can be damaged too.
        if (dice.chance(options.defectRate))
            breakOneDigit(dice, d);
        table.push_back(std::move(d));
    }
    return table;
}

// Draws distinct symptom ids, perhaps a main one among them, and then adds sex and age codes. An
// empty table leaves the pool empty, and all ids come from the vocabulary.
Consultation GenerateConsultation(
    const std::vector<TDisease> &table, const ConsultationOptions &options, std::mt19937_64 &rng)
{
    Dice dice(rng);
    Consultation c;
    std::vector<std::string> pool;
    if (!table.empty()) {
        const TDisease &d = table[static_cast<size_t>(dice.upTo(static_cast<int>(table.size())))];
        for (std::string_view item : rule_text::split(d.SymIdStr, '-')) {
            // Skips items too short to hold a whole id, such as those of a row cut to nine
            // characters.
            if (item.size() >= 10)
                pool.emplace_back(item.substr(5, 5));
        }
        for (const std::string *rule : { &d.SymModIdStr, &d.CardinalSymptom }) {
            for (std::string_view group : rule_text::split(*rule, '-')) {
                for (size_t p = 3; p + 5 <= group.size(); p += 5)
                    pool.emplace_back(group.substr(p, 5));
            }
        }
    }
    std::vector<std::string> codes;
    int guard = 0;
    // The guard ends the loop after 1000 rounds when too few distinct ids exist, so the result may
    // hold fewer than options.symptoms.
    while (static_cast<int>(codes.size()) < options.symptoms && guard++ < 1000) {
        const std::string id = !pool.empty() && dice.chance(options.fromOneSyndrome)
            ? pool[static_cast<size_t>(dice.upTo(static_cast<int>(pool.size())))]
            : dice.symptom(options.vocabulary);
        // Repeats are dropped here, though an id found several times in the pool is more likely to
        // be drawn.
        if (std::find(codes.begin(), codes.end(), id) == codes.end())
            codes.push_back(id);
    }
    if (dice.chance(options.mainRate) && !codes.empty()) {
        // Stripping turns "00123" into "123"; the bound of size minus one keeps a last "0" when
        // all digits are zeros.
        std::string id = codes[static_cast<size_t>(dice.upTo(static_cast<int>(codes.size())))];
        // Main ids reach the scoring as the chip wrote them, often without zeros.
        if (dice.chance(0.5))
            id.erase(0, std::min(id.find_first_not_of('0'), id.size() - 1));
        c.mainId = id;
    }
    c.male = dice.chance(0.5);
    c.codes = std::move(codes);
    // Follows the choice of the main id, which is therefore taken from the drawn ids alone.
    diagnosis::AddSymCodes(c.codes, diagnosis::SexCode(c.male));
    diagnosis::AddSymCodes(c.codes, diagnosis::AgeCode(dice.between(0, 90)));
    return c;
}

} // namespace hs::synthetic
