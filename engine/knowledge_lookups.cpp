#include "engine/knowledge_lookups.h"

#include "engine/rule_text.h"

#include <algorithm>
#include <vector>

namespace hs {

using rule_text::split;

std::string GetSymNameById(const TAlieaseList &LstAliases, std::string_view id)
{
    for (const TAliease &a : LstAliases) {
        if (a.id == id && a.types == "1" && a.stdTag == "1" && !a.name.empty())
            return a.name;
    }
    return {};
}

std::string GetHerbNameById(const TAlieaseList &LstHerbPrice, std::string_view herId)
{
    for (const TAliease &a : LstHerbPrice) {
        if (a.classId == "1" && a.id == herId && !a.name.empty())
            return a.name;
    }
    return {};
}

double GetHerbPriceById(
    const TAlieaseList &LstHerbPrice, std::string_view herId, std::string_view classId)
{
    for (const TAliease &a : LstHerbPrice) {
        if (a.id == herId && a.classId == classId)
            return a.price;
    }
    return 0;
}

std::string GetherbIds(
    const TAlieaseList &LstAliases, const TAlieaseList &LstHerbPrice, std::string_view preId)
{
    const std::vector<std::string_view> wanted = split(preId, ',');
    // A formula id stops at its first entry: synonym entries of one formula would
    // otherwise repeat its herbs.
    std::vector<bool> found(wanted.size(), false);
    std::string result;
    for (const TAliease &a : LstAliases) {
        if (a.types != "6")
            continue;
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (found[i] || wanted[i] != a.id)
                continue;
            found[i] = true;
            for (std::string_view part : split(a.ids, '|')) {
                const std::vector<std::string_view> f = split(part, ',');
                if (f.size() != 3)
                    continue;
                if (!result.empty())
                    result += '|';
                result.append(f[0]).append(",").append(GetHerbNameById(LstHerbPrice, f[0]));
                result.append(",").append(f[1]).append(",").append(f[2]);
            }
        }
        if (std::all_of(found.begin(), found.end(), [](bool f) { return f; }))
            break;
    }
    return result;
}

std::string GetPrAdjustSym(
    const TAlieaseList &LstAliases, std::string_view symIds, std::string_view prAdSymIds)
{
    const std::vector<std::string_view> present = split(symIds, ',');
    const std::vector<std::string_view> items = split(prAdSymIds, ',');
    if (items.empty())
        return {};
    std::string names;
    for (size_t i = 0; i < items.size(); ++i) {
        bool matched = false;
        for (std::string_view alt : split(items[i], '|')) {
            const std::string padded = rule_text::padSymId(alt);
            if (std::find(present.begin(), present.end(), padded) != present.end()) {
                if (i > 0)
                    names += "，";
                names += GetSymNameById(LstAliases, alt);
                matched = true;
                break;
            }
        }
        if (!matched)
            return {};
    }
    return names;
}

} // namespace hs
