#pragma once

#include "engine/disease_table.h"
#include "engine/loaders/knowledge_loader.h"
#include "engine/taliease.h"

#include <QString>

namespace hs {

// The three knowledge loads run after login. Each reports whether it finished,
// returned false (the list keeps what it has), or failed with an error while
// reading rows. The lists and the syndrome table belong to the main window
// and are filled in place.
class KnowledgeLoads
{
public:
    using Outcome = LoadOutcome;

    virtual ~KnowledgeLoads() = default;
    virtual Outcome GetAliases(TAlieaseList &LstAliases) = 0;
    virtual Outcome GetHerbPriceList(TAlieaseList &LstHerbPrice, const QString &shopId) = 0;
    virtual Outcome LoadData(DiseaseTable &DiseaseStuc) = 0;
};

} // namespace hs
