#include "app/core/loader_knowledge_loads.h"

namespace hs {

LoaderKnowledgeLoads::LoaderKnowledgeLoads(TDMServer &db, const Cipher &cipher)
    : m_loader(db, cipher)
{
}

KnowledgeLoads::Outcome LoaderKnowledgeLoads::GetAliases(TAlieaseList &LstAliases)
{
    return m_loader.GetAliases(LstAliases);
}

KnowledgeLoads::Outcome LoaderKnowledgeLoads::GetHerbPriceList(TAlieaseList &LstHerbPrice,
                                                               const QString &shopId)
{
    return m_loader.GetHerbPriceList(LstHerbPrice, shopId);
}

KnowledgeLoads::Outcome LoaderKnowledgeLoads::LoadData(DiseaseTable &DiseaseStuc)
{
    return m_loader.LoadData(DiseaseStuc);
}

} // namespace hs
