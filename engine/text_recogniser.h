#pragma once

#include "engine/taliease.h"

#include <string>
#include <string_view>
#include <vector>

namespace hs {

// One name recognised in a free text: the alias entry it matched and the words
// of the text it was read from.
struct RecognisedTerm
{
    const TAliease *entry = nullptr; // the matched entry of the alias list
    std::size_t begin = 0;           // byte offsets into the UTF-8 text as given
    std::size_t end = 0;
};

// A stretch of the text that holds no known name (punctuation and blanks trimmed).
struct UnplacedText
{
    std::string text;
    std::size_t begin = 0;
};

struct Recognition
{
    std::vector<RecognisedTerm> terms;   // in text order, no item (type and id) twice
    std::vector<UnplacedText> unplaced;  // in text order
    std::vector<RecognisedTerm> negated; // names denied by a negation, not in terms
};

// Recognises symptom, tongue, pulse and disease names (alias type "1") and TCM
// diagnosis names (type "8") in a complaint or a case record written as Chinese
// text. The text is first simplified (traditional characters, full-width digits);
// then, clause by clause:
// - the longest name at each place wins; a name that holds its own negation
//   ("屈伸不利", "口不渴", "不欲饮食") is the term it is, and a shorter name is
//   not taken where it would cut such a term;
// - a negation word (不 无 未 没 没有 否认 未见 未闻 非) denies the name after it
//   and the names that follow in a row ("无恶寒、发热", "无X无Y"); other words
//   or a turning word (但 却 而 伴 兼 仍) end its reach, and so does the clause;
// - a name followed by "不明显", "不显", "（-）" or "阴性" is denied, and so is one
//   a follow-up note says is gone ("头痛消失", "咳嗽已止", "心悸未作");
// - tongue and pulse descriptions are read by their parts: after 舌, 苔 or 脉 a
//   bare quality is read with that prefix ("舌淡红苔薄白", "脉左弦右滑",
//   "六脉滑实", "双尺重按无力"), position words (左 右 寸 关 尺 重按 …) read
//   as nothing;
// - a body temperature ("38.5℃", "体温39度") reads as 发热, from 39 ℃ as 高热;
//   stools two or more days apart ("大便2日一行", "大便三天一次", "大便3-4日一行",
//   "大便三四天一次") as 大便数日一行.
// A name that is both a symptom and a TCM diagnosis reads as the symptom.
// Denied names are listed apart and never taken as present.
class TextRecogniser
{
public:
    explicit TextRecogniser(const TAlieaseList &aliases);

    Recognition recognise(std::string_view text) const;

    std::size_t nameCount() const { return m_names.size(); }

private:
    struct Name
    {
        std::string text;
        const TAliease *entry;
    };
    // Sorted by text; lookups by prefix.
    std::vector<Name> m_names;
    std::size_t m_longest = 0;
    const TAliease *m_fever = nullptr;     // 发热
    const TAliease *m_highFever = nullptr; // 高热
    const TAliease *m_seldomStool = nullptr; // 大便数日一行

    const TAliease *lookup(std::string_view text) const;
    // The longest name that `text` starts with, with an optional prefix in front
    // ("脉" + "弦数"); its length within `text` (0 for none) in `*len`.
    const TAliease *longestAt(std::string_view prefix, std::string_view text, std::size_t *len) const;
    bool anyStartsWith(std::string_view prefix) const;
};

} // namespace hs
