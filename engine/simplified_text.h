#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

// A text brought to the form the vocabulary is written in: traditional characters
// become simplified ones (OpenCC's t2s conversion), full-width letters, digits and
// signs become their ASCII forms. `origin` maps every byte of `text` (and its end)
// to the byte of the original text it came from, so that a name found in the
// simplified text still shows the words the doctor wrote.
struct SimplifiedText
{
    std::string text;
    std::vector<std::size_t> origin; // text.size() + 1 entries
};

SimplifiedText Simplify(std::string_view original);

// False when the OpenCC conversion table could not be opened: traditional
// characters then stay as written (and mostly unrecognised).
bool TraditionalConversionAvailable();

} // namespace hs
