#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace hs {

// The two SQL engines behind the data module. Statements are written once
// (schema-qualified names, "[user]" for reserved names, LIMIT, CURRENT_TIMESTAMP)
// and brought to the engine here, and only here.
enum class SqlDialect { Sqlite, Postgres };

// The statement text as the engine runs it:
//  - "[name]" becomes the quoted identifier "name" (both engines);
//  - PostgreSQL: LIKE becomes ILIKE, so searches ignore letter case as on SQLite;
//  - SQLite: CURRENT_TIMESTAMP becomes the local time as stored text
//    (SQLite's own is UTC and in another form).
// String literals, quoted identifiers, comments and ":placeholders" are left alone.
QString adaptSql(const QString &text, SqlDialect dialect);

// A value as it is bound: a date-time becomes local ISO text with milliseconds
// ("2024-03-05T14:07:09.000"), the form SQLite stores times in (the schema's
// defaults and CURRENT_TIMESTAMP above write the same), a date becomes
// "yyyy-MM-dd". Text of one form compares in time order on SQLite, and
// PostgreSQL reads it as its own time type. Other values pass unchanged.
QVariant adaptValue(const QVariant &value, SqlDialect dialect);

// An id held as text (clinic, patient), bound as the number its column holds;
// text that is not a whole number is bound as it is.
QVariant idValue(const QString &text);

// Reads a date-time column whatever form the engine returns it in (QDateTime
// from PostgreSQL, text from SQLite). Invalid when the value is not a date.
QDateTime sqlDateTime(const QVariant &value);

} // namespace hs
