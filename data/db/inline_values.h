#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QSqlDriver;

namespace hs {

// The text of a statement for the central server with its values written in,
// each escaped by the driver itself (libpq's escaping, the same text the
// driver sends for a prepared statement's values). The statement then goes to
// the server as one simple query and leaves nothing behind on the server
// connection: no named prepared statement, which a transaction pooler in front
// of the server cannot carry from one server connection to the next, and one
// round trip instead of two.
//
// Each value is written as a quoted literal, so the server gives it the type
// its place asks for, as it does a bound parameter; bytes keep the driver's own
// form. Placeholders are ":name" outside string literals, quoted names,
// dollar-quoted bodies and comments; "::" is a cast. A placeholder without a
// value is an error (empty text), never sent as it is.
QString inlineValues(const QString &text, const QList<QPair<QString, QVariant>> &params,
    const QSqlDriver &driver, QString *error = nullptr);

} // namespace hs
