#pragma once

#include <string>

namespace hs {

// One syndrome of the knowledge table, as loaded from ai_tcm.syn (one row of the
// load query). The rule strings are kept as loaded; DiseaseTable compiles them
// once for the scoring.
struct TDisease
{
    int Id = 0; // ID; 0 = never scored
    std::string Name; // Name
    std::string ORValue; // [OR]: needed count per symptom group, one digit each
    std::string Weight; // Weight: rate per symptom group, two digits each
    std::string SymIdStr; // symptom items, ten characters each, "-" between
    std::string DifferentialDiagnosis; // DifferentialDiagnosisIdStr: deduction, best alternative
    std::string CardinalSymptom; // CardinalSymptomIdStr: must-have groups
    std::string Dep1; // department id
    std::string Dep2; // further department ids, "," between
    std::string Tre; // treatment principle
    std::string Pre; // recommended formulas (text form read by the result panel)
    std::string SymModIdStr; // bonus for symptom combinations, best alternative
    std::string HintContent; // loaded, not read
    std::string NegativeSymIdStr; // loaded, not read
    std::string DecWeightSymIdStr; // deduction, sum of all alternatives
    std::string MatchModFlagStr; // MatchModFlag: flag digit per SymModIdStr alternative
    std::string ModPreIdStr; // loaded, not read
    int AcuId = 0; // acupuncture recommendation id
    std::string reference; // literature reference
};

} // namespace hs
