#include "app/core/loader_knowledge_loads.h"

namespace hs {

namespace {

KnowledgeLoads::Outcome outcomeOf(LoadOutcome outcome)
{
    switch (outcome) {
    case LoadOutcome::Done:
        return KnowledgeLoads::Outcome::Done;
    case LoadOutcome::False:
        return KnowledgeLoads::Outcome::False;
    case LoadOutcome::Error:
        return KnowledgeLoads::Outcome::Error;
    }
    return KnowledgeLoads::Outcome::Error;
}

} // namespace

LoaderKnowledgeLoads::LoaderKnowledgeLoads(TDMServer &db, const Cipher &cipher)
    : m_loader(db, cipher)
{
}

KnowledgeLoads::Outcome LoaderKnowledgeLoads::GetAliases(TAlieaseList &LstAliases)
{
    return outcomeOf(m_loader.GetAliases(LstAliases));
}

KnowledgeLoads::Outcome LoaderKnowledgeLoads::GetHerbPriceList(TAlieaseList &LstHerbPrice,
                                                               const QString &shopId)
{
    return outcomeOf(m_loader.GetHerbPriceList(LstHerbPrice, shopId));
}

KnowledgeLoads::Outcome LoaderKnowledgeLoads::LoadData(DiseaseTable &DiseaseStuc)
{
    return outcomeOf(m_loader.LoadData(DiseaseStuc));
}

} // namespace hs
