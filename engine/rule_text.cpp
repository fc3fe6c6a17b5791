/*
 * Cuts rule strings into fields that are views into the caller's text, and zero-pads short ids
 * into fresh strings.
 */
#include "engine/rule_text.h"

namespace hs::rule_text {

std::vector<std::string_view> split(std::string_view text, char sep)
{
    std::vector<std::string_view> parts;
    if (text.empty())
        return parts;
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        // After a separator at the very end, start equals the size, and the next round adds one
        // last empty field.
        start = pos + 1;
    }
}

std::string padSymId(std::string_view id)
{
    std::string padded;
    if (id.size() < 5)
        padded.assign(5 - id.size(), '0');
    padded.append(id);
    return padded;
}

} // namespace hs::rule_text
