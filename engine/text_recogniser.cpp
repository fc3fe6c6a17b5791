#include "engine/text_recogniser.h"

#include "engine/simplified_text.h"

#include <algorithm>
#include <array>
#include <cstdlib>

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

template <std::size_t N>
bool isOneOf(std::string_view ch, const std::array<std::string_view, N> &set)
{
    return std::find(set.begin(), set.end(), ch) != set.end();
}

// Characters that end a clause: a negation reaches no further.
constexpr std::array<std::string_view, 18> kClauseEnds = {
    "，", "。", "；", "：", "！", "？", "（", "）", ",", ".", ";", ":", "!", "?", "(", ")",
    "\n", "\r"};
// Clause ends after which a tongue description still goes on ("舌淡，边有齿痕").
constexpr std::array<std::string_view, 2> kCommas = {"，", ","};
// Characters that separate names inside a clause; a negation reaches over them
// ("无恶寒、发热" negates both).
constexpr std::array<std::string_view, 7> kListSeparators = {"、", "　", " ", "\t", "“", "”", "/"};

// Words that deny the names after them.
constexpr std::array<std::string_view, 9> kNegations = {
    "否认", "没有", "未见", "未闻", "不", "无", "未", "没", "非"};
// Words between a negation and its name that keep it ("无明显恶寒", "不太想吃").
constexpr std::array<std::string_view, 16> kNegationFillers = {
    "明显", "任何", "其他", "特别", "什么", "怎么", "太", "甚", "很", "大", "再", "曾", "及",
    "和", "与", "或"};
// Words after a name that deny it ("发热不明显", "咳嗽（-）"), and the words of a
// follow-up note that say a finding is gone ("头痛消失", "咳嗽已止", "心悸未作").
// Longer words first: the first that matches is taken.
constexpr std::array<std::string_view, 20> kNegatingTails = {
    "不明显", "不显", "不甚", "（-）", "(-)", "（−）", "（阴性）", "阴性", "已消失", "消失",
    "已除", "已愈", "已退", "已止", "已平", "已解", "未再发", "未再作", "未作", "未发"};
// Characters that hold a negation inside a fixed term ("屈伸不利", "食欲全无").
constexpr std::array<std::string_view, 6> kNegationChars = {"不", "无", "未", "没", "否", "非"};

// Words that open a pulse description without the word 脉 ("双尺重按无力").
constexpr std::array<std::string_view, 20> kPulseOpeners = {
    "六脉", "寸口", "双尺", "两尺", "左尺", "右尺", "双关", "两关", "左关", "右关", "双寸",
    "两寸", "左寸", "右寸", "尺脉", "关脉", "寸脉", "尺部", "关部", "寸部"};
// Words of a pulse description that name where and how it was felt, not a quality.
constexpr std::array<std::string_view, 33> kPulseFillers = {
    "重按", "轻取", "沉取", "中取", "按之", "举之", "三部", "左手", "右手", "左", "右", "双",
    "两", "六", "寸", "关", "尺", "部", "均", "皆", "俱", "稍", "略", "偏", "而", "且", "兼",
    "带", "象", "见", "来", "搏", "呈"};
// Words of a tongue description that name a part or a degree, not a sign.
constexpr std::array<std::string_view, 16> kTongueFillers = {
    "质", "体", "色", "边", "面", "中", "根", "上", "略", "稍", "偏", "微", "而", "且", "兼", "呈"};

std::size_t startsWithAny(std::string_view text, std::size_t at, const auto &words)
{
    for (std::string_view w : words) {
        if (text.substr(at, w.size()) == w)
            return w.size();
    }
    return 0;
}

bool holdsNegation(std::string_view name)
{
    return std::any_of(kNegationChars.begin(), kNegationChars.end(),
                       [name](std::string_view n) { return name.find(n) != std::string_view::npos; });
}

// Two rows of one item: a name and its synonym, or the same row twice.
bool sameItem(const TAliease *a, const TAliease *b)
{
    return a == b || (a->types == b->types && a->id == b->id);
}

bool recognisable(const TAliease &a)
{
    return (a.types == "1" || a.types == "8") && !a.name.empty() && a.classId != "-1";
}

// A body temperature at `at`: "38.5℃", "39度", "体温 39.2", "T38.6°C". Returns the
// length read and the degrees, or 0.
std::size_t readTemperature(std::string_view s, std::size_t at, double *degrees)
{
    std::size_t i = at;
    bool named = false;
    for (std::string_view w : {std::string_view("体温"), std::string_view("T"), std::string_view("t")}) {
        if (s.substr(i, w.size()) == w) {
            i += w.size();
            named = true;
            break;
        }
    }
    if (named) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ':'))
            ++i;
        if (s.substr(i, 3) == "：")
            i += 3;
        if (s.substr(i, 3) == "达")
            i += 3;
    }
    const std::size_t numBegin = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i - numBegin != 2)
        return 0;
    if (i + 1 < s.size() && s[i] == '.' && s[i + 1] >= '0' && s[i + 1] <= '9') {
        i += 2;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
    }
    const double v = std::strtod(std::string(s.substr(numBegin, i - numBegin)).c_str(), nullptr);
    while (i < s.size() && s[i] == ' ')
        ++i;
    std::size_t unit = 0;
    for (std::string_view u : {std::string_view("℃"), std::string_view("°C"), std::string_view("°c"),
                               std::string_view("度"), std::string_view("°")}) {
        if (s.substr(i, u.size()) == u) {
            unit = u.size();
            break;
        }
    }
    if ((!named && unit == 0) || v < 35.0 || v > 43.0)
        return 0;
    *degrees = v;
    return i + unit - at;
}

// "2日一行", "三天一次" after 大便: the days between two stools, or 0.
std::size_t readStoolInterval(std::string_view s, std::size_t at, int *days)
{
    static constexpr std::array<std::pair<std::string_view, int>, 9> numerals = {{
        {"二", 2}, {"两", 2}, {"三", 3}, {"四", 4}, {"五", 5}, {"六", 6}, {"七", 7}, {"八", 8},
        {"数", 3}}};
    std::size_t i = at;
    int n = 0;
    if (i < s.size() && s[i] >= '1' && s[i] <= '9' && (i + 1 >= s.size() || s[i + 1] < '0' || s[i + 1] > '9')) {
        n = s[i] - '0';
        i += 1;
    } else {
        for (const auto &[word, value] : numerals) {
            if (s.substr(i, word.size()) == word) {
                n = value;
                i += word.size();
                break;
            }
        }
    }
    if (n == 0)
        return 0;
    // A range ("2-3日一行", "三四天一次", "3～4天一次"): the first number counts.
    for (std::string_view dash : {std::string_view("-"), std::string_view("~"), std::string_view("～"),
                                  std::string_view("至"), std::string_view("到")}) {
        if (s.substr(i, dash.size()) == dash) {
            i += dash.size();
            break;
        }
    }
    if (i < s.size() && s[i] >= '1' && s[i] <= '9') {
        ++i;
    } else {
        for (const auto &[word, value] : numerals) {
            if (word != "数" && s.substr(i, word.size()) == word) {
                i += word.size();
                break;
            }
        }
    }
    for (std::string_view unit : {std::string_view("日一行"), std::string_view("天一行"),
                                  std::string_view("日一次"), std::string_view("天一次"),
                                  std::string_view("日一解"), std::string_view("天一解"),
                                  std::string_view("日1行"), std::string_view("天1行"),
                                  std::string_view("日1次"), std::string_view("天1次")}) {
        if (s.substr(i, unit.size()) == unit) {
            *days = n;
            return i + unit.size() - at;
        }
    }
    return 0;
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
    // A symptom or disease item wins over a TCM diagnosis of the same name ("咳嗽",
    // "头痛"): the text states a finding. Within a type the standard entry wins over
    // a synonym row of the same name.
    std::stable_sort(m_names.begin(), m_names.end(), [](const Name &x, const Name &y) {
        if (x.text != y.text)
            return x.text < y.text;
        if (x.entry->types != y.entry->types)
            return x.entry->types == "1";
        return x.entry->stdTag == "1" && y.entry->stdTag != "1";
    });
    m_names.erase(std::unique(m_names.begin(), m_names.end(),
                              [](const Name &x, const Name &y) { return x.text == y.text; }),
                  m_names.end());
    const TAliease *fever = lookup("发热");
    const TAliease *high = lookup("高热");
    m_fever = fever && fever->types == "1" ? fever : nullptr;
    m_highFever = high && high->types == "1" ? high : nullptr;
    const TAliease *seldom = lookup("大便数日一行");
    m_seldomStool = seldom && seldom->types == "1" ? seldom : nullptr;
}

const TAliease *TextRecogniser::lookup(std::string_view text) const
{
    const auto it = std::lower_bound(m_names.begin(), m_names.end(), text,
                                     [](const Name &n, std::string_view t) { return n.text < t; });
    if (it != m_names.end() && it->text == text)
        return it->entry;
    return nullptr;
}

bool TextRecogniser::anyStartsWith(std::string_view prefix) const
{
    const auto it = std::lower_bound(m_names.begin(), m_names.end(), prefix,
                                     [](const Name &n, std::string_view t) { return n.text < t; });
    return it != m_names.end() && std::string_view(it->text).substr(0, prefix.size()) == prefix;
}

const TAliease *TextRecogniser::longestAt(std::string_view prefix, std::string_view text,
                                          std::size_t *len) const
{
    std::string key(prefix);
    const TAliease *best = nullptr;
    *len = 0;
    std::size_t k = 0;
    while (k < text.size() && prefix.size() + k < m_longest) {
        k += charLen(text, k);
        key.resize(prefix.size());
        key.append(text.substr(0, k));
        if (!anyStartsWith(key))
            break;
        if (const TAliease *e = lookup(key)) {
            best = e;
            *len = k;
        }
    }
    return best;
}

Recognition TextRecogniser::recognise(std::string_view original) const
{
    const SimplifiedText st = Simplify(original);
    const std::string_view s = st.text;
    Recognition out;
    std::size_t i = 0;
    std::size_t gapBegin = 0;
    std::size_t gapEnd = 0;
    bool inGap = false;
    bool negated = false; // a negation word reaches the next name
    enum class Context { None, Tongue, Coat, Pulse };
    Context ctx = Context::None;
    auto flushGap = [&]() {
        if (inGap) {
            const std::size_t b = st.origin[gapBegin];
            out.unplaced.push_back({std::string(original.substr(b, st.origin[gapEnd] - b)), b});
        }
        inGap = false;
    };
    auto addGap = [&](std::size_t b, std::size_t e) {
        if (!inGap)
            gapBegin = b;
        inGap = true;
        gapEnd = e;
    };
    auto addTo = [&](std::vector<RecognisedTerm> &list, const TAliease *e, std::size_t b,
                     std::size_t en) {
        const bool seen = std::any_of(list.begin(), list.end(),
                                      [e](const RecognisedTerm &t) { return sameItem(t.entry, e); });
        if (!seen)
            list.push_back({e, st.origin[b], st.origin[en]});
    };
    auto prefixOf = [](Context c) -> std::string_view {
        switch (c) {
        case Context::Tongue:
            return "舌";
        case Context::Coat:
            return "苔";
        case Context::Pulse:
            return "脉";
        case Context::None:
            break;
        }
        return {};
    };
    while (i < s.size()) {
        const std::size_t n = charLen(s, i);
        const std::string_view ch = s.substr(i, n);
        if (isOneOf(ch, kClauseEnds)) {
            flushGap();
            negated = false;
            if (!(isOneOf(ch, kCommas) && (ctx == Context::Tongue || ctx == Context::Coat)))
                ctx = Context::None;
            i += n;
            continue;
        }
        if (isOneOf(ch, kListSeparators)) {
            flushGap();
            i += n;
            continue;
        }
        double degrees = 0;
        if (const std::size_t t = readTemperature(s, i, &degrees)) {
            const TAliease *e = degrees >= 39.0 ? m_highFever : degrees >= 37.3 ? m_fever : nullptr;
            flushGap();
            if (e)
                addTo(out.terms, e, i, i + t);
            i += t;
            continue;
        }
        // "大便2日一行": stools two or more days apart.
        int days = 0;
        const std::size_t clauseFrom = i >= 12 ? i - 12 : 0;
        if (const std::size_t t = readStoolInterval(s, i, &days);
            t && s.substr(clauseFrom, i - clauseFrom).find("便") != std::string_view::npos) {
            flushGap();
            if (days >= 2 && m_seldomStool)
                addTo(out.terms, m_seldomStool, i, i + t);
            i += t;
            continue;
        }
        // The longest name here, read as written or, inside a tongue or pulse
        // description, with the description's prefix.
        const std::string_view rest = s.substr(i);
        std::size_t len = 0;
        const TAliease *hit = longestAt({}, rest, &len);
        if (ctx != Context::None) {
            std::size_t plen = 0;
            const TAliease *p = longestAt(prefixOf(ctx), rest, &plen);
            if (!p && ctx == Context::Tongue)
                p = longestAt("苔", rest, &plen);
            if (p && plen > len) {
                hit = p;
                len = plen;
            }
        }
        // A shorter name never cuts a fixed term that holds a negation and starts
        // inside it ("情志不畅" after "情志", "食欲全无").
        if (hit) {
            for (std::size_t j = i + charLen(s, i); j < i + len; j += charLen(s, j)) {
                std::size_t flen = 0;
                const TAliease *f = longestAt({}, s.substr(j), &flen);
                if (f && holdsNegation(f->name) && j + flen > i + len) {
                    len = 0;
                    hit = longestAt({}, s.substr(i, j - i), &len);
                    break;
                }
            }
        }
        std::size_t filler = 0;
        if (ctx == Context::Pulse)
            filler = startsWithAny(s, i, kPulseFillers);
        else if (ctx == Context::Tongue || ctx == Context::Coat)
            filler = startsWithAny(s, i, kTongueFillers);
        if (hit && len >= filler) {
            flushGap();
            std::size_t end = i + len;
            bool denied = negated;
            std::size_t k = end;
            while (k < s.size() && s[k] == ' ')
                ++k;
            if (const std::size_t tail = startsWithAny(s, k, kNegatingTails)) {
                denied = true;
                end = k + tail;
            }
            addTo(denied ? out.negated : out.terms, hit, i, end);
            if (hit->types == "1" && hit->classId == "5")
                ctx = hit->name.find("苔") != std::string::npos ? Context::Coat : Context::Tongue;
            else if (hit->types == "1" && hit->classId == "6")
                ctx = Context::Pulse;
            else
                ctx = Context::None;
            i = end;
            continue;
        }
        if (filler) {
            i += filler;
            continue;
        }
        if (const std::size_t w = startsWithAny(s, i, kPulseOpeners)) {
            flushGap();
            ctx = Context::Pulse;
            i += w;
            continue;
        }
        if (ch == "舌" || ch == "苔" || ch == "脉") {
            flushGap();
            ctx = ch == "舌" ? Context::Tongue : ch == "苔" ? Context::Coat : Context::Pulse;
            i += n;
            continue;
        }
        if (const std::size_t w = startsWithAny(s, i, kNegations)) {
            flushGap();
            negated = true;
            i += w;
            continue;
        }
        if (negated) {
            if (const std::size_t w = startsWithAny(s, i, kNegationFillers)) {
                addGap(i, i + w);
                i += w;
                continue;
            }
            negated = false; // other words between the negation and a name end its reach
        }
        ctx = Context::None;
        addGap(i, i + n);
        i += n;
    }
    flushGap();
    // A name both denied and affirmed ("无发热……现发热") counts as present.
    std::erase_if(out.negated, [&](const RecognisedTerm &t) {
        return std::any_of(out.terms.begin(), out.terms.end(),
                           [&](const RecognisedTerm &p) { return sameItem(p.entry, t.entry); });
    });
    return out;
}

} // namespace hs
