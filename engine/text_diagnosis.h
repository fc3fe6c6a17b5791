#pragma once

#include "engine/diagnosis_run.h"
#include "engine/text_recogniser.h"

#include <string_view>

namespace hs::diagnosis {

// A complaint written as free text, recognised and scored the way a consultation
// scores its chips: disease names first, then symptoms, tongue and pulse, each
// entry standing for its ids when it has them (compound tongue and pulse signs),
// else for its own id. Denied names (Recognition::negated) add no code, and
// neither do TCM diagnosis names (alias type "8"), which a consultation keeps as
// diagnosis chips.
struct TextDiagnosis
{
    Recognition recognition;
    DiagnosisOutcome outcome;
};

TextDiagnosis DiagnoseText(const DiseaseTable &table, const TextRecogniser &recogniser,
                           std::string_view text, bool male, int age, int outCountLmt = 4);

// The codes a list of recognised entries adds to a run, in the run's order.
std::vector<std::string> CodesOfTerms(const std::vector<RecognisedTerm> &terms);

} // namespace hs::diagnosis
