#pragma once

#include "engine/disease_table.h"
#include "engine/taliease.h"

#include <QString>

namespace hs {

class Cipher;
class TDMServer;

// How a knowledge load ended: Done; False when the query failed (the data module
// has shown its message); Error when a row could not be read (lastError() tells
// why; the entries read before it stay in the list).
enum class LoadOutcome { Done, False, Error };

// The three loads run after login: the alias list from the local file, the
// clinic's catalogue list, and the syndrome table from the knowledge catalogue.
// The lists belong to the caller and are filled in place.
class KnowledgeLoader
{
public:
    KnowledgeLoader(TDMServer &db, const Cipher &cipher);

    // Every searchable name, shortest first. The list is emptied first, so a
    // repeated load never holds an entry twice.
    LoadOutcome GetAliases(TAlieaseList &LstAliases);

    // The clinic's herbs and medicines (flag >= 0) and priced treatments, then the
    // local treatment catalogue (without acupuncture and nursing). Emptied first.
    LoadOutcome GetHerbPriceList(TAlieaseList &LstHerbPrice, const QString &shopId);

    // The open syndromes, by ID, compiled for the scoring. Once loaded with rows
    // it returns Done at once; an empty result is loaded again next time.
    LoadOutcome LoadData(DiseaseTable &table);

    QString lastError() const { return m_lastError; }

private:
    bool decrypt(const QVariant &value, std::string *out, const char *table);

    TDMServer &m_db;
    const Cipher &m_cipher;
    QString m_lastError;
};

} // namespace hs
