#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hs::rule_text {

// Splits at sep, keeping empty fields; an empty text has no fields at all.
std::vector<std::string_view> split(std::string_view text, char sep);

// A symptom id in its five-digit form: left-padded with "0" to five characters;
// an id of five or more characters stays as it is.
std::string padSymId(std::string_view id);

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Index 1..15 of a group character ("1".."9", "a".."f"), 0 for anything else.
inline int groupIndex(char c)
{
    if (c >= '1' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

inline char groupChar(int index)
{
    return index <= 9 ? static_cast<char>('0' + index) : static_cast<char>('a' + index - 10);
}

} // namespace hs::rule_text
