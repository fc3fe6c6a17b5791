#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hs::diagnosis {

// Departments a run may offer: the male list has 15 and not 3, the other list 3
// and not 15.
inline constexpr std::string_view kMaleDepartments
    = "16,7,10,13,6,5,4,14,15,17,18,12,11,9,2,1,19,21,20,8,33,34,35,36,37,38,39,40,41,42";
inline constexpr std::string_view kOtherDepartments
    = "16,7,10,13,6,5,4,3,14,17,18,12,11,9,2,1,19,21,20,8,33,34,35,36,37,38,39,40,41,42";

// The sex box reads "男".
bool IsMale(std::string_view sexBox);

std::string_view DepartmentList(bool male);

// Symptom code of the patient's sex: "01294" male, "01295" any other.
std::string_view SexCode(bool male);

// Symptom code of the age band: below 6 "01292", 6-13 "01293", 14-44 "01084",
// 45-59 "00990", 60 and above "00997".
std::string_view AgeCode(int age);

// The age box as a number: the text before "岁"; anything that is not a whole
// number counts as 0.
int ReadAge(std::string_view ageBox);

// The age box as a number when it holds one (the text before "岁", blanks
// trimmed); empty for an empty box or one that is not a whole number.
std::optional<int> ReadAgeIfAny(std::string_view ageBox);

// Adds the codes of one chip to a run's code list: value is the chip's ids (or
// its id) with "," between ids; each id is written with five digits and added
// unless already present.
void AddSymCodes(std::vector<std::string> &codes, std::string_view value);

// Joins codes with ",".
std::string JoinCodes(const std::vector<std::string> &codes);

} // namespace hs::diagnosis
