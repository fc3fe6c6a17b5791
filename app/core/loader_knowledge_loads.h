#pragma once

#include "app/core/knowledge_loads.h"
#include "engine/loaders/knowledge_loader.h"

namespace hs {

// The knowledge loads of the program, read through the data module.
class LoaderKnowledgeLoads final : public KnowledgeLoads
{
public:
    LoaderKnowledgeLoads(TDMServer &db, const Cipher &cipher);

    Outcome GetAliases(TAlieaseList &LstAliases) override;
    Outcome GetHerbPriceList(TAlieaseList &LstHerbPrice, const QString &shopId) override;
    Outcome LoadData(DiseaseTable &DiseaseStuc) override;

    // Why the last load ended with an error.
    QString lastError() const { return m_loader.lastError(); }

private:
    KnowledgeLoader m_loader;
};

} // namespace hs
