#pragma once

#include "consult/record/consult_text.h"
#include "engine/taliease.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

namespace hs {

class MessageSink;
class TDMServer;

Q_DECLARE_LOGGING_CATEGORY(lcVisitRecord)

// A stored visit row of the signed-in clinic, as the restore reads it.
struct StoredVisit
{
    QString outpatNum;
    int patId = 0;
    QDateTime wrDate; // when the visit was registered: the visit's date
    QString symIds;
    QString tcmDisease;
    QString prContent;
    QString fee; // as stored
};

enum class ReadVisitOutcome { Found, Missing, Failed };

// Reads the visit of this clinic with this number (never another clinic's).
// Failed: the query failed and the data module has shown its message.
// "tcm.his_reg_a" or a year archive's "tcm_<yyyy>.his_reg_a".
bool IsVisitTable(const QString &table);

ReadVisitOutcome ReadVisit(TDMServer &db, const QString &shopId, const QString &outpatNum,
                           StoredVisit *out, const QString &table = QStringLiteral("tcm.his_reg_a"));

// A stored visit turned into what the consultation and the editors take.
struct RestoredVisit
{
    StoredVisit row;
    ConsultSelection selection; // the chips, for ClearSym + AddSelSym
    PrContentParts orders; // SetHerbRcd(herbal1/2), the patent record, SetOpe(treatment)
    QStringList skipped; // stored items left out (unknown category or kind)
};

// The restore's reading half (GetItems before anything is touched): reads the
// row and parses all of it. False leaves the caller's consultation as it is:
// the visit is not there (nothing shown; the caller says so in its words), the
// query failed (the data module's message was shown), or the stored text is
// damaged (its message is shown in the platform's dialog). Only on true does
// the caller clear the chips and editors (ClearItem) and fill them from `out`.
bool LoadVisit(TDMServer &db, MessageSink &sink, const TAlieaseList &aliases, const QString &shopId,
    const QString &outpatNum, RestoredVisit *out,
    const QString &table = QStringLiteral("tcm.his_reg_a"));

} // namespace hs
