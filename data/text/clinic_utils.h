#pragma once

#include <QDateTime>
#include <QString>

namespace hs {

// True when the text holds one of the 35 characters user input may not contain.
bool ChkChr(const QString &text);

// Left-pads an id with "0" to at least five characters.
QString FmtId(const QString &id);

// "yymmdd_" + FmtId(shopId) + "hhmmss" of the given moment.
QString GetOutpatNum(const QString &shopId, const QDateTime &now);

// Age at registration plus the calendar years since the registration date.
QString CalaAge(int ageAtRegistration, const QString &regDate, const QDate &today);

// Reads a date text as the database gives it; an unreadable text gives the
// zero date-time (1899-12-30 00:00).
QDateTime ConverDate(const QString &text);
QDateTime zeroDateTime();

} // namespace hs
