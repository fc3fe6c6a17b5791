#pragma once

#include "engine/disease_table.h"
#include "engine/till.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

// A data error met while scoring: a count, score, deduction or flag digit of a
// rule string is not a digit. The run ends there.
struct ScoringError
{
    int syndromeId = 0;
    std::string field; // column of syn holding the fault
    std::string message; // text for the user, naming the syndrome and the rule
};

// Orders of the candidate list.
enum SortTypes : int {
    SortByScore = 0, // score, then the earlier syndrome first
    SortByScoreAndCount = 1, // any value but 0: score, then matched count, then the later syndrome
};

// Scores every syndrome of the table against the consultation's symptom ids.
//   LstSymId:         the consultation's symptom ids in five-digit form, with the sex and
//                     age codes; not changed.
//   OutCountLmt:      how many candidates to keep.
//   OutPreLmt:        lowest score a candidate may have.
//   SortType:         see SortTypes.
//   DiseaseLst:       emptied, then receives the candidates, best first.
//   DepStr:           allowed department ids, separated by ",".
//   ChiefComplainStr: main-symptom ids separated by ",", or empty.
// Returns the data error that ended the run early; DiseaseLst then holds every
// candidate found before it, in order and not cut to OutCountLmt.
std::optional<ScoringError> GetIllBySymLst(const DiseaseTable &table,
    const std::vector<std::string> &LstSymId, int OutCountLmt, int OutPreLmt, int SortType,
    TIllList &DiseaseLst, std::string_view DepStr, std::string_view ChiefComplainStr);

} // namespace hs
