#pragma once

#include "engine/taliease.h"

#include <string>
#include <string_view>
#include <vector>

namespace hs {

// One name recognised in a free text: the alias entry it matched and where.
struct RecognisedTerm
{
    const TAliease *entry = nullptr; // the matched entry of the alias list
    std::size_t begin = 0;           // byte offsets into the UTF-8 text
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

// Recognises symptom, tongue, pulse and disease names (alias types "1" and "8")
// in a complaint written as Chinese text, by the longest match over every name and
// synonym of the alias list. A negated phrase ("不渴", "无汗") is recognised only
// where the phrase itself is a name; a negation word (不 无 未 没 没有 否认 未见 非)
// denies the names after it up to the end of its clause (，。； …) or a turning
// word (但 却 而 伴 兼 仍, and 出现 or 诱因 after "无明显诱因"), "、" included: "无恶寒、发热" denies both. Denied names
// are listed apart and never taken as present.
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

    const TAliease *lookup(std::string_view text) const;
};

} // namespace hs
