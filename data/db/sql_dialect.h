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
//  - SQLite: CURRENT_TIMESTAMP becomes the local time (SQLite's own is UTC).
// String literals, quoted identifiers, comments and ":placeholders" are left alone.
QString adaptSql(const QString &text, SqlDialect dialect);

// A value as it is bound: date-times and dates become "yyyy-MM-dd HH:mm:ss" /
// "yyyy-MM-dd" local text, so that comparisons with stored times behave the
// same on both engines. Other values pass unchanged.
QVariant adaptValue(const QVariant &value, SqlDialect dialect);

// Reads a date-time column whatever form the engine returns it in (QDateTime
// from PostgreSQL, text from SQLite). Invalid when the value is not a date.
QDateTime sqlDateTime(const QVariant &value);

} // namespace hs
