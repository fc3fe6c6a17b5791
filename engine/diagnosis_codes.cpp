#include "engine/diagnosis_codes.h"

#include "engine/rule_text.h"

#include <algorithm>
#include <charconv>

namespace hs::diagnosis {

bool IsMale(std::string_view sexBox)
{
    return sexBox == "男";
}

std::string_view DepartmentList(bool male)
{
    return male ? kMaleDepartments : kOtherDepartments;
}

std::string_view SexCode(bool male)
{
    return male ? "01294" : "01295";
}

std::string_view AgeCode(int age)
{
    if (age < 6)
        return "01292";
    if (age <= 13)
        return "01293";
    if (age <= 44)
        return "01084";
    if (age <= 59) // 59 belongs to the middle band: the next one starts at 60
        return "00990";
    return "00997";
}

std::optional<int> ReadAgeIfAny(std::string_view ageBox)
{
    const size_t cut = ageBox.find("岁");
    if (cut != std::string_view::npos)
        ageBox = ageBox.substr(0, cut);
    while (!ageBox.empty() && ageBox.front() == ' ')
        ageBox.remove_prefix(1);
    while (!ageBox.empty() && ageBox.back() == ' ')
        ageBox.remove_suffix(1);
    int age = 0;
    const char *first = ageBox.data();
    const char *last = first + ageBox.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, age);
    if (ec != std::errc() || end != last || first == last)
        return std::nullopt;
    return age;
}

int ReadAge(std::string_view ageBox)
{
    return ReadAgeIfAny(ageBox).value_or(0);
}

void AddSymCodes(std::vector<std::string> &codes, std::string_view value)
{
    for (std::string_view id : rule_text::split(value, ',')) {
        std::string code = rule_text::padSymId(id);
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(std::move(code));
    }
}

std::string JoinCodes(const std::vector<std::string> &codes)
{
    std::string text;
    for (const std::string &c : codes) {
        if (!text.empty())
            text += ',';
        text += c;
    }
    return text;
}

} // namespace hs::diagnosis
