#include "consult/core/sym_search.h"

namespace hs::consult {

std::string SearchKey(const QString &text)
{
    return text.trimmed().toUpper().toStdString();
}

namespace {

bool matches(const TAliease &a, std::string_view key)
{
    return a.pinyin.find(key) != std::string::npos || a.name.find(key) != std::string::npos;
}

// A name typed both ways has a second alias row with its other reading (恶风 WF and EF):
// a key that finds both rows lists the name once.
bool listed(const TAlieaseList &aliases, const std::vector<int> &hits, const TAliease &a)
{
    for (int i : hits) {
        const TAliease &h = aliases[static_cast<size_t>(i)];
        if (h.types == a.types && h.id == a.id && h.name == a.name)
            return true;
    }
    return false;
}

} // namespace

std::vector<int> SearchSymptoms(const TAlieaseList &aliases, std::string_view key, int categoryTag,
    const QString &sexCode, int limit)
{
    std::vector<int> hits;
    if (key.empty())
        return hits;
    const std::string category = categoryTag == 0 || categoryTag == 1 ? std::string()
                                                                       : std::to_string(categoryTag);
    const std::string sex = sexCode.toStdString();
    for (size_t i = 0; i < aliases.size() && static_cast<int>(hits.size()) < limit; ++i) {
        const TAliease &a = aliases[i];
        if (a.types != "1" || a.name.empty())
            continue;
        if (!category.empty() && a.classId != category)
            continue;
        if (!sex.empty() && a.gender != "3" && a.gender != sex)
            continue;
        if (matches(a, key) && !listed(aliases, hits, a))
            hits.push_back(static_cast<int>(i));
    }
    return hits;
}

std::vector<int> SearchDiagnoses(const TAlieaseList &aliases, std::string_view key, int limit)
{
    std::vector<int> hits;
    if (key.empty())
        return hits;
    for (size_t i = 0; i < aliases.size() && static_cast<int>(hits.size()) < limit; ++i) {
        const TAliease &a = aliases[i];
        if ((a.types != "2" && a.types != "8") || a.name.empty())
            continue;
        if (matches(a, key) && !listed(aliases, hits, a))
            hits.push_back(static_cast<int>(i));
    }
    return hits;
}

} // namespace hs::consult
