#include "engine/diagnosis_run.h"

#include "engine/diagnosis_codes.h"
#include "engine/rule_text.h"

#include <algorithm>
#include <cctype>

namespace hs::diagnosis {

DiagnosisOutcome RunDiagnosis(const DiseaseTable &table, const DiagnosisRequest &request)
{
    DiagnosisOutcome outcome;
    if (request.mainId.empty() && request.codes.size() < 2)
        return outcome;
    outcome.ran = true;
    std::vector<std::string> codes = request.codes;
    codes.emplace_back(SexCode(request.male));
    if (request.age)
        codes.emplace_back(AgeCode(*request.age));
    outcome.codeText = JoinCodes(codes);
    const std::string_view departments = DepartmentList(request.male);

    TIllList found;
    outcome.error = GetIllBySymLst(table, codes, request.outCountLmt, request.outPreLmt,
        SortByScoreAndCount, found, departments, request.mainId);
    if (outcome.error)
        return outcome;
    if (!found.empty()) {
        const bool strongFirst = found.front().SymWeight >= 100;
        for (TIll &ill : found) {
            if (!strongFirst || ill.SymWeight > 30)
                outcome.shown.push_back(std::move(ill));
        }
        return outcome;
    }
    if (!request.mainId.empty()) {
        outcome.error = GetIllBySymLst(table, codes, request.outCountLmt, request.outPreLmt,
            SortByScoreAndCount, found, departments, {});
        if (!outcome.error)
            outcome.shown = std::move(found);
    }
    return outcome;
}

namespace {

void eraseAll(std::string &s, std::string_view what)
{
    for (size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos))
        s.erase(pos, what.size());
}

void eraseAllNoCase(std::string &s, std::string_view what)
{
    auto lower
        = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    size_t pos = 0;
    while (pos + what.size() <= s.size()) {
        bool same = true;
        for (size_t i = 0; i < what.size() && same; ++i)
            same = lower(s[pos + i]) == lower(what[i]);
        if (same)
            s.erase(pos, what.size());
        else
            ++pos;
    }
}

void replaceAll(std::string &s, std::string_view what, std::string_view with)
{
    std::string out;
    out.reserve(s.size());
    size_t start = 0;
    for (size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, start)) {
        out.append(s, start, pos - start);
        out.append(with);
        start = pos + what.size();
    }
    out.append(s, start, std::string::npos);
    s = std::move(out);
}

} // namespace

std::vector<PreRecord> ParsePreList(std::string_view pre)
{
    std::string s(pre);
    if (const size_t p = s.find('['); p != std::string::npos)
        s.erase(p, 1);
    if (const size_t p = s.find(']'); p != std::string::npos)
        s.erase(p, 1);
    eraseAll(s, "\"");
    eraseAll(s, "id:");
    eraseAll(s, " ");
    eraseAll(s, "name:");
    eraseAll(s, "remark:");
    eraseAllNoCase(s, "herCount:");
    eraseAllNoCase(s, "taboo:");
    eraseAll(s, "{");
    replaceAll(s, "\r\n", "|");
    replaceAll(s, "},", "}");

    std::vector<PreRecord> records;
    for (std::string_view part : rule_text::split(s, '}')) {
        const std::vector<std::string_view> f = rule_text::split(part, ',');
        if (f.size() != 5)
            continue;
        records.push_back({ std::string(f[0]), std::string(f[1]), std::string(f[4]) });
    }
    return records;
}

std::string CutBracket(std::string_view name)
{
    size_t cut = name.find("（");
    if (cut == std::string_view::npos)
        cut = name.find('(');
    return std::string(name.substr(0, cut));
}

} // namespace hs::diagnosis
