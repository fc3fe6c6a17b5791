#pragma once

#include "engine/scoring.h"
#include "engine/tdisease.h"
#include "engine/till.h"

#include <optional>
#include <string>
#include <vector>

namespace hs::reference {

// The scoring done the plain way: every rule string is read again on every run,
// every record is visited, candidates are inserted one by one. It is the yardstick
// the compiled engine is checked and timed against.
std::optional<ScoringError> GetIllBySymLst(const std::vector<TDisease> &DiseaseStuc,
    const std::vector<std::string> &LstSymId, int OutCountLmt, int OutPreLmt, int SortType,
    TIllList &DiseaseLst, const std::string &DepStr, const std::string &ChiefComplainStr);

} // namespace hs::reference
