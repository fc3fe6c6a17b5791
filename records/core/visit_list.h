#pragma once

#include "data/text/money.h"
#include "records/core/records_context.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace hs {

// The visit list shows at most this many rows.
inline constexpr int kVisitListRows = 100;

// One listed visit with its patient.
struct VisitListRow
{
    int id = 0; // his_reg_a.id in its table
    int year = 0; // 0: the live table; else the archive year the row lives in
    int PatId = 0;
    int DrId = 0;
    QString OutpatNum;
    QString Name;
    QString Gender;
    QString Age; // current age
    QString Tel; // deciphered
    QString address; // deciphered
    QString tcmDisease;
    int clinicTimes = 0;
    QDateTime wrDate;
    Money fee;
    // Registered and never treated: nothing was saved into the visit.
    bool untreated = false;
};

// What the list shows: the days from `day` to `dayTo` (one day when dayTo is
// not after it), or a name or phone search over all days.
struct VisitListQuery
{
    QDate day;
    QString search; // trimmed; empty: the days
    QString outpatNum; // not empty: just this visit
    QDate dayTo;
};

struct VisitListResult
{
    QList<VisitListRow> rows; // at most kVisitListRows, in time order
    Money total; // every matching visit, not only the rows shown
    int totalCount = 0;
};

// How a search text is read: a text starting with a digit must be the last
// four phone digits; any other length lists nothing.
enum class VisitSearchKind { Day, Tel1, Name, Nothing, Number };
VisitSearchKind VisitSearchKindOf(const QString &search);

// Visits of the signed-in clinic. The days list in order of registration;
// a search lists the newest first and reaches the archives too. Visits never
// treated ("未诊") come after the treated ones, so they do not hide them. No value when
// a query failed (its message was shown).
std::optional<VisitListResult> GetRegList(const RecordsContext &ctx, const VisitListQuery &query);

// What the diagnosis column shows: the diagnosis, or "未诊" for a visit never
// treated.
QString DiagnosisText(const VisitListRow &row);
// The last day a query lists (its first for one day).
QDate LastDayOf(const VisitListQuery &query);

// "诊疗" for a visit of today without a diagnosis, else "查看".
QString ZLCaption(const VisitListRow &row, const QDate &today);
// The visit count as shown: "1" below 2.
QString ClinicTimesText(int clinicTimes);
// The fee heading: "费用(合计:" + whole yuan + ")".
QString FeeHeading(const Money &total);

// Whether a user may open the row for treatment: the user who registered the
// visit, or anybody for a visit nobody registered.
bool CanOpenForTreatment(const VisitListRow &row, const QString &userId);

// Whether opening the row may make it the main window's current visit, which
// the next visit save writes into: only a visit of today, still in the live
// table, registered by the signed-in user. Any other visit opens to be read.
bool MayBecomeCurrent(
    int year, const QDateTime &wrDate, int drId, const QString &userId, const QDate &today);

} // namespace hs
