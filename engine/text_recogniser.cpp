#include "engine/text_recogniser.h"

#include <algorithm>
#include <array>

namespace hs {

namespace {

// Length in bytes of the UTF-8 character starting at s[i].
std::size_t charLen(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (c >= 0xF0)
        n = 4;
    else if (c >= 0xE0)
        n = 3;
    else if (c >= 0xC0)
        n = 2;
    return std::min(n, s.size() - i);
}

// Characters that end a clause: a negation reaches no further.
bool isClauseEnd(std::string_view ch)
{
    static constexpr std::array<std::string_view, 18> ends = {
        "，", "。", "；", "：", "！", "？", "（", "）", ",", ".", ";", ":", "!", "?", "(", ")",
        "\n", "\r"};
    return std::find(ends.begin(), ends.end(), ch) != ends.end();
}

// Characters that separate names inside a clause; a negation reaches over them
// ("无恶寒、发热" negates both).
bool isListSeparator(std::string_view ch)
{
    static constexpr std::array<std::string_view, 7> seps = {
        "、", "　", " ", "\t", "“", "”", "/"};
    return std::find(seps.begin(), seps.end(), ch) != seps.end();
}

// Words that negate the names after them up to the end of the clause.
constexpr std::array<std::string_view, 9> kNegations = {
    "否认", "没有", "未见", "未闻", "不", "无", "未", "没", "非"};

// Words after which a negation no longer holds ("无汗但恶寒").
constexpr std::array<std::string_view, 8> kScopeBreaks = {"但", "却", "而", "伴", "兼", "仍", "出现", "诱因"};

std::size_t startsWithAny(std::string_view text, std::size_t at,
                          const auto &words)
{
    for (std::string_view w : words) {
        if (text.substr(at, w.size()) == w)
            return w.size();
    }
    return 0;
}

// Two rows of one item: a name and its synonym, or the same row twice.
bool sameItem(const TAliease *a, const TAliease *b)
{
    return a == b || (a->types == b->types && a->id == b->id);
}

bool recognisable(const TAliease &a)
{
    return (a.types == "1" || a.types == "8") && !a.name.empty();
}

} // namespace

TextRecogniser::TextRecogniser(const TAlieaseList &aliases)
{
    for (const TAliease &a : aliases) {
        if (!recognisable(a))
            continue;
        m_names.push_back({a.name, &a});
        m_longest = std::max(m_longest, a.name.size());
    }
    // The standard entry of a name wins over a synonym row of the same name.
    std::stable_sort(m_names.begin(), m_names.end(), [](const Name &x, const Name &y) {
        if (x.text != y.text)
            return x.text < y.text;
        return x.entry->stdTag == "1" && y.entry->stdTag != "1";
    });
    m_names.erase(std::unique(m_names.begin(), m_names.end(),
                              [](const Name &x, const Name &y) { return x.text == y.text; }),
                  m_names.end());
}

const TAliease *TextRecogniser::lookup(std::string_view text) const
{
    const auto it = std::lower_bound(m_names.begin(), m_names.end(), text,
                                     [](const Name &n, std::string_view t) { return n.text < t; });
    if (it != m_names.end() && it->text == text)
        return it->entry;
    return nullptr;
}

Recognition TextRecogniser::recognise(std::string_view text) const
{
    Recognition out;
    std::size_t i = 0;
    std::size_t gapBegin = 0;
    std::string gap;
    bool negated = false; // inside the scope of a negation word
    auto flushGap = [&]() {
        if (!gap.empty())
            out.unplaced.push_back({gap, gapBegin});
        gap.clear();
    };
    auto addTo = [](std::vector<RecognisedTerm> &list, const TAliease *e, std::size_t b,
                    std::size_t en) {
        const bool seen = std::any_of(list.begin(), list.end(),
                                      [e](const RecognisedTerm &t) { return sameItem(t.entry, e); });
        if (!seen)
            list.push_back({e, b, en});
    };
    while (i < text.size()) {
        const std::size_t n = charLen(text, i);
        const std::string_view ch = text.substr(i, n);
        if (isClauseEnd(ch) || isListSeparator(ch)) {
            flushGap();
            if (isClauseEnd(ch))
                negated = false;
            i += n;
            continue;
        }
        // Longest name starting here; a name that holds its own negation ("不渴",
        // "无汗", "口不渴") is recognised as the term it is.
        const TAliease *hit = nullptr;
        std::size_t hitEnd = i;
        std::size_t end = i;
        while (end < text.size() && end - i < m_longest) {
            end += charLen(text, end);
            if (const TAliease *e = lookup(text.substr(i, end - i))) {
                hit = e;
                hitEnd = end;
            }
        }
        if (hit) {
            flushGap();
            addTo(negated ? out.negated : out.terms, hit, i, hitEnd);
            i = hitEnd;
            continue;
        }
        if (const std::size_t w = startsWithAny(text, i, kNegations)) {
            flushGap();
            negated = true;
            i += w;
            continue;
        }
        if (negated && startsWithAny(text, i, kScopeBreaks))
            negated = false;
        if (gap.empty())
            gapBegin = i;
        gap.append(ch);
        i += n;
    }
    flushGap();
    // A name both negated and affirmed ("无发热……现发热") counts as present.
    std::erase_if(out.negated, [&](const RecognisedTerm &t) {
        return std::any_of(out.terms.begin(), out.terms.end(),
                           [&](const RecognisedTerm &p) { return sameItem(p.entry, t.entry); });
    });
    return out;
}

} // namespace hs
