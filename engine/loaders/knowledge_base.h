#pragma once

#include "engine/disease_table.h"
#include "engine/loaders/knowledge_loader.h"
#include "engine/taliease.h"

#include <QString>

namespace hs {

class Cipher;
class TDMServer;

// The knowledge kept in memory for the whole run: the syndrome table, the alias
// list and the clinic's catalogue list, with the lookups the prescription screens
// call. Holds no window; the main window, the tools and the tests use it alike.
//
//   KnowledgeBase kb(db, cipher, ShopId);
//   kb.GetAliases(); kb.GetHerbPriceList(); kb.LoadData();   // each on its own
//   GetIllBySymLst(kb.diseases(), ...);
class KnowledgeBase
{
public:
    KnowledgeBase(TDMServer &db, const Cipher &cipher, QString shopId);

    bool GetAliases();
    bool GetHerbPriceList();
    bool LoadData();
    // How the last load ended, and why when it was an Error.
    LoadOutcome lastOutcome() const { return m_lastOutcome; }
    QString lastError() const { return m_loader.lastError(); }

    const DiseaseTable &diseases() const { return m_diseases; }
    int MaxId() const { return m_diseases.MaxId(); }
    const TAlieaseList &LstAliases() const { return m_aliases; }
    const TAlieaseList &LstHerbPrice() const { return m_herbPrice; }
    const QString &shopId() const { return m_shopId; }

    QString GetSymNameById(const QString &id) const;
    QString GetHerbNameById(const QString &herId) const;
    double GetHerbPriceById(const QString &herId, const QString &classId) const;
    QString GetherbIds(const QString &preId) const;
    QString GetPrAdjustSym(const QString &symIds, const QString &prAdSymIds) const;

private:
    bool finish(LoadOutcome outcome);

    KnowledgeLoader m_loader;
    QString m_shopId;
    DiseaseTable m_diseases;
    TAlieaseList m_aliases;
    TAlieaseList m_herbPrice;
    LoadOutcome m_lastOutcome = LoadOutcome::Done;
};

} // namespace hs
