#pragma once

#include "engine/disease_table.h"
#include "engine/scoring.h"
#include "engine/till.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hs::diagnosis {

struct DiagnosisRequest
{
    std::vector<std::string> codes; // the consultation's symptom codes (five digits each)
    bool male = false;
    std::optional<int> age = 0; // empty: the age is not known and adds no age code
    std::string mainId; // main-symptom id, or empty
    int outCountLmt = 4;
    int outPreLmt = 20;
};

struct DiagnosisOutcome
{
    bool ran = false; // false: fewer than two codes and no main symptom
    std::string codeText; // the run's code list joined by ","
    TIllList shown; // the candidates to show, in order
    std::optional<ScoringError> error; // a data error ended the run; nothing is shown
};

// One diagnosis run: adds the sex and age codes, scores with the department list
// of the sex, hides weak candidates behind a strong first one (100 or more: only
// scores above 30), and scores again without the main symptom when it gave none.
DiagnosisOutcome RunDiagnosis(const DiseaseTable &table, const DiagnosisRequest &request);

// One formula of a syndrome's Pre text.
struct PreRecord
{
    std::string id;
    std::string name;
    std::string taboo;
};

// The formula records of a Pre text (a JSON-like list of objects with id, name,
// herCount, taboo and remark), read the way the result panel reads them.
std::vector<PreRecord> ParsePreList(std::string_view pre);

// A name cut before its first "（" or, when there is none, before its first "(".
std::string CutBracket(std::string_view name);

} // namespace hs::diagnosis
