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

// Characters that separate phrases; they never belong to a name.
bool isSeparator(std::string_view ch)
{
    static constexpr std::array<std::string_view, 24> seps = {
        "，", "。", "、", "；", "：", "！", "？", "（", "）", "“", "”", "　",
        ",",  ".",  ";",  ":",  "!",  "?",  "(",  ")",  " ",  "\t", "\n", "\r"};
    return std::find(seps.begin(), seps.end(), ch) != seps.end();
}

// Words that negate what follows them.
bool isNegation(std::string_view ch)
{
    static constexpr std::array<std::string_view, 4> negs = {"不", "无", "未", "没"};
    return std::find(negs.begin(), negs.end(), ch) != negs.end();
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
    bool negated = false; // the previous character was a negation word
    auto flushGap = [&]() {
        if (!gap.empty())
            out.unplaced.push_back({gap, gapBegin});
        gap.clear();
    };
    while (i < text.size()) {
        const std::size_t n = charLen(text, i);
        const std::string_view ch = text.substr(i, n);
        if (isSeparator(ch)) {
            flushGap();
            negated = false;
            i += n;
            continue;
        }
        // Longest name starting here.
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
        if (hit && !negated) {
            flushGap();
            const bool seen = std::any_of(out.terms.begin(), out.terms.end(),
                                          [hit](const RecognisedTerm &t) { return t.entry == hit; });
            if (!seen)
                out.terms.push_back({hit, i, hitEnd});
            i = hitEnd;
            negated = false;
            continue;
        }
        if (gap.empty())
            gapBegin = i;
        gap.append(ch);
        // A negation reaches over the name right after it (不 + 渴 is not 渴),
        // and over the rest of that name once skipped.
        if (isNegation(ch))
            negated = true;
        else if (hit && negated) {
            gap.append(text.substr(i + n, hitEnd - i - n));
            i = hitEnd;
            negated = false;
            continue;
        } else
            negated = false;
        i += n;
    }
    flushGap();
    return out;
}

} // namespace hs
