#pragma once

#include "admin/core/admin_outcome.h"

#include <QList>
#include <QString>

namespace hs {

class TDMServer;

// One treatment row of the price grid. One price holds for every treatment
// of the clinic: typing in any price cell shows it in every row.
struct OpeRow
{
    QString OpeId;
    QString name;
    QString price; // as shown and edited
    QString loadedPrice;
};

bool GetOpe(TDMServer &db, const QString &shopId, QList<OpeRow> *rows);

// Checks every row's price (a whole number from 0 to 100); the first row
// whose price differs from its loaded one gives the clinic's new price, set
// on every treatment of the clinic in one transaction. No message when no
// price changed; on success the loaded prices take the new one.
AdminOutcome SaveOpe(TDMServer &db, const QString &shopId, QList<OpeRow> *rows);

} // namespace hs
