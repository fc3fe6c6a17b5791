#pragma once

#include <string>
#include <vector>

namespace hs {

// One syndrome that passed the scoring: a candidate of a diagnosis run.
struct TIll
{
    int Id = -1;
    std::string Name;
    int SymWeight = 0; // the score
    int SymCount = 0; // matched symptom items
    int FromType = 1; // origin; the scoring always sets 1
    std::string Tre;
    std::string Pre;
    std::string ModPreId = "0";
    int AcuId = 0;
    std::string reference;
};

// The candidate list of a run, best first. The item text of an entry is its Name;
// the list owns its entries by value.
using TIllList = std::vector<TIll>;

} // namespace hs
