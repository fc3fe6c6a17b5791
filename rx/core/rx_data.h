#pragma once

#include "rx/core/ope_order.h"

#include <QList>
#include <QString>

namespace hs {
class Cipher;
class TDMServer;
}

namespace hs::rx {

// A reference formula of a syndrome.
struct RefFormula
{
    QString preId;
    QString preName;
    QString herbIds; // plain herb list text
};

// An adjustment row as stored (pre_adjust).
struct AdjustData
{
    QString symId;
    QString symName;
    QString herIds;
    QString preId;
    QString preName;
    QString delHerb;
};

// A ready-made treatment set of the local file (ope).
struct OpeSet
{
    QString id;
    QList<OpeItem> items;
    QString useway;
};

// The prescriptions' reads of the knowledge catalogue and the local file. A
// failed query counts as no rows (the data module has shown its message).
// Stored herb lists of `pre` are cipher text in the installed files; a value
// that is already a plain herb list is taken as it is, so both copies of the
// table read alike.
class RxData
{
public:
    RxData(TDMServer &db, const Cipher &cipher);

    // Up to six reference formulas of a syndrome.
    QList<RefFormula> GetPreBySynId(const QString &synId);
    // Adjustment rows of a syndrome of one kind (pre_adjust.Type).
    QList<AdjustData> GetAdjust(const QString &synId, int type);
    // Herb list text of one or more formula ids (","): the local file first,
    // then the knowledge catalogue; rows joined by "|".
    QString GetPreHerbs(const QString &preIds);
    // Points of a syndrome for the main symptom (symptom_acu).
    QList<OpeItem> GetAcu(const QString &synId, const QString &primaryId);
    // The tree text of the treatment sets (tbltree "ope").
    QString GetOpeTree();
    // The set whose name is the node text; false when there is none.
    bool GetOpeSet(const QString &name, OpeSet *set);
    // The name of the set with this id (the node text it was chosen by); empty
    // when there is none. A visit keeps a set's chip by this id only.
    QString GetOpeSetName(const QString &id);

    // Plain herb list text of a stored value (cipher text or plain).
    QString PlainList(const QString &stored) const;

private:
    TDMServer &m_db;
    const Cipher &m_cipher;
};

} // namespace hs::rx
