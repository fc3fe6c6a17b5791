#include "engine/text_diagnosis.h"

#include "engine/diagnosis_codes.h"

namespace hs::diagnosis {

std::vector<std::string> CodesOfTerms(const std::vector<RecognisedTerm> &terms)
{
    // A TCM diagnosis (alias type 8) is what a diagnosis chip is: it names the
    // consultation's diagnosis and adds no code. Its id is no symptom id.
    std::vector<std::string> codes;
    for (const RecognisedTerm &t : terms) {
        if (t.entry->types == "1" && t.entry->classId == "8")
            AddSymCodes(codes, t.entry->id);
    }
    for (const RecognisedTerm &t : terms) {
        if (t.entry->types != "1" || t.entry->classId == "8")
            continue;
        const std::string &ids = t.entry->ids;
        AddSymCodes(codes, ids.empty() || ids == "0" ? t.entry->id : ids);
    }
    return codes;
}

TextDiagnosis DiagnoseText(const DiseaseTable &table, const TextRecogniser &recogniser,
                           std::string_view text, bool male, int age, int outCountLmt)
{
    TextDiagnosis out;
    out.recognition = recogniser.recognise(text);
    DiagnosisRequest request;
    request.codes = CodesOfTerms(out.recognition.terms);
    request.male = male;
    request.age = age;
    request.outCountLmt = outCountLmt;
    out.outcome = RunDiagnosis(table, request);
    return out;
}

} // namespace hs::diagnosis
