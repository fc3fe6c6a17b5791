#pragma once

#include "engine/tdisease.h"

#include <initializer_list>
#include <string>

namespace hs::test {

// One SymIdStr item: group character, item number, must digit, weight digit, id.
inline std::string Item(char group, int number, int must, int weight, int id)
{
    std::string s;
    s += group;
    s += static_cast<char>('0' + number);
    s += static_cast<char>('0' + must);
    s += static_cast<char>('0' + weight);
    s += '0';
    const std::string digits = std::to_string(id);
    s += std::string(5 - digits.size(), '0') + digits;
    return s;
}

inline std::string Join(std::initializer_list<std::string> parts, char sep = '-')
{
    std::string s;
    for (const std::string &p : parts) {
        if (!s.empty())
            s += sep;
        s += p;
    }
    return s;
}

// A combination or cardinal group: N, two-digit score, then the ids.
inline std::string Group(int need, int score, std::initializer_list<int> ids)
{
    std::string s;
    s += static_cast<char>('0' + need);
    s += static_cast<char>('0' + score / 10);
    s += static_cast<char>('0' + score % 10);
    for (int id : ids) {
        const std::string digits = std::to_string(id);
        s += std::string(5 - digits.size(), '0') + digits;
    }
    return s;
}

inline TDisease Syndrome(int id, std::string orValue, std::string weight, std::string symIdStr)
{
    TDisease d;
    d.Id = id;
    d.Name = "证" + std::to_string(id);
    d.ORValue = std::move(orValue);
    d.Weight = std::move(weight);
    d.SymIdStr = std::move(symIdStr);
    d.Dep1 = "1";
    d.Tre = "治" + std::to_string(id);
    d.Pre = "方" + std::to_string(id);
    d.AcuId = id * 10;
    d.reference = "文" + std::to_string(id);
    return d;
}

// One group, Or 1, the given rate, one item of weight 0 holding id: scores rate
// when id is selected.
inline TDisease Simple(int id, int rate, int symptom)
{
    const std::string r
        = std::string(1, static_cast<char>('0' + rate / 10)) + static_cast<char>('0' + rate % 10);
    return Syndrome(id, "1", r, Item('1', 1, 0, 0, symptom));
}

} // namespace hs::test
