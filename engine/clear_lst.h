#pragma once

#include <vector>

namespace hs {

// Frees every entry of an owning list and empties it. The lists hold their entries
// by value, so clearing the vector releases them.
template <typename T> void ClearLst(std::vector<T> &list)
{
    list.clear();
}

} // namespace hs
