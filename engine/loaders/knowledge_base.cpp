#include "engine/loaders/knowledge_base.h"

#include "data/text/engine_text.h"
#include "engine/knowledge_lookups.h"

namespace hs {

namespace {

std::string utf8(const QString &s)
{
    return s.toStdString();
}

} // namespace

KnowledgeBase::KnowledgeBase(TDMServer &db, const Cipher &cipher, QString shopId)
    : m_loader(db, cipher)
    , m_shopId(std::move(shopId))
{
}

bool KnowledgeBase::finish(LoadOutcome outcome)
{
    m_lastOutcome = outcome;
    return outcome == LoadOutcome::Done;
}

bool KnowledgeBase::GetAliases()
{
    return finish(m_loader.GetAliases(m_aliases));
}

bool KnowledgeBase::GetHerbPriceList()
{
    return finish(m_loader.GetHerbPriceList(m_herbPrice, m_shopId));
}

bool KnowledgeBase::LoadData()
{
    return finish(m_loader.LoadData(m_diseases));
}

QString KnowledgeBase::GetSymNameById(const QString &id) const
{
    return qs(hs::GetSymNameById(m_aliases, utf8(id)));
}

QString KnowledgeBase::GetHerbNameById(const QString &herId) const
{
    return qs(hs::GetHerbNameById(m_herbPrice, utf8(herId)));
}

double KnowledgeBase::GetHerbPriceById(const QString &herId, const QString &classId) const
{
    return hs::GetHerbPriceById(m_herbPrice, utf8(herId), utf8(classId));
}

QString KnowledgeBase::GetherbIds(const QString &preId) const
{
    return qs(hs::GetherbIds(m_aliases, m_herbPrice, utf8(preId)));
}

QString KnowledgeBase::GetPrAdjustSym(const QString &symIds, const QString &prAdSymIds) const
{
    return qs(hs::GetPrAdjustSym(m_aliases, utf8(symIds), utf8(prAdSymIds)));
}

} // namespace hs
