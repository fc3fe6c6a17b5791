#pragma once

#include <QDateTime>
#include <QString>

namespace hs {

// The program's own date and time formats. It does not follow the desktop's
// locale: dates are shown and read as year-month-day with "-", times on the
// 24-hour clock, the way the databases hand them out.
inline constexpr char kShortDateFormat[] = "yyyy-MM-dd";
inline constexpr char kLongTimeFormat[] = "hh:mm:ss";
inline constexpr char kDateSeparator = '-';

// True when the text holds one of the 35 characters user input may not contain.
bool ChkChr(const QString &text);

// Left-pads an id with "0" to at least five characters.
QString FmtId(const QString &id);

// "yymmdd_" + FmtId(shopId) + "hhmmss" of the given moment.
QString GetOutpatNum(const QString &shopId, const QDateTime &now);

// Age at registration plus the calendar years since the registration date.
QString CalaAge(int ageAtRegistration, const QString &regDate, const QDate &today);

// Reads a date text as the database gives it; an unreadable text gives the
// zero date-time (1899-12-30 00:00). Read: "yyyy-MM-dd", "yyyy/MM/dd" (month
// and day may have one digit), each optionally followed by " hh:mm[:ss[.zzz]]"
// or ISO "Thh:mm[:ss[.zzz]]" with an optional "Z" or "+hh:mm" (converted to
// local time).
QDateTime ConverDate(const QString &text);
QDateTime zeroDateTime();

} // namespace hs
