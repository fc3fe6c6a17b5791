#pragma once

#include "data/db/sql_statement.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace hs {

class TDMServer;

// The values of a new visit row of tcm.his_reg_a. The consultation fields are
// written only by the visit save that creates its row.
struct NewVisitRow
{
    QString shopId;
    QString patId;
    QString drId;
    QString clinicTimes;
    bool withConsultation = false;
    QString tcmDisease;
    QString symIds;
    QString prContent;
    QVariant fee;
};

// Inserts a visit row under a fresh outpatient number and returns the number;
// empty when the row could not be written (a failed query has already shown
// its message through the data module).
//
// The number keeps its form "yymmdd_" + clinic id + "hhmmss". Two visits of a
// clinic registered within the same second would get the same number, and the
// later visit save (which updates by number) would overwrite the other
// visit's row. The table therefore refuses a second row with the same number,
// and a number that is taken moves on to the next second that is free: the
// number stays in its form and length, sorts in registration order, and is at
// most a few seconds off the moment of registration.
QString CreateVisitRow(TDMServer &db, const NewVisitRow &row, const QDateTime &now);

// The same for a new patient: the insert of its tcm.pat row (without
// RETURNING) and the visit row are written together, the visit naming the id
// the patient row was given (row.patId is not used). Nothing is written when
// either fails.
QString CreateVisitRowWithPatient(TDMServer &db, const SqlStatement &patInsert,
                                  const NewVisitRow &row, const QDateTime &now);

} // namespace hs
