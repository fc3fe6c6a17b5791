#pragma once

namespace hs {

// The three knowledge loads run after login. Each reports whether it finished,
// returned false (the list stays as it is), or failed with an error while
// reading rows.
class KnowledgeLoads
{
public:
    enum class Outcome { Done, False, Error };

    virtual ~KnowledgeLoads() = default;
    virtual Outcome GetAliases() = 0;
    virtual Outcome GetHerbPriceList() = 0;
    virtual Outcome LoadData() = 0;
};

} // namespace hs
