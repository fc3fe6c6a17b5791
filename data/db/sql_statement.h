#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace hs {

// A parameterised statement: text with named placeholders (":name") and the
// values bound to them. Values are never spliced into the text.
// The text is written once for both backends: schema-qualified names
// ("tcm.pat", "tcm_2025.his_reg_a"), bracketed reserved names ("[user]",
// "[OR]") and LIMIT instead of TOP; the data module adapts it to the backend.
struct SqlStatement
{
    QString text;
    QList<QPair<QString, QVariant>> params;

    SqlStatement() = default;
    SqlStatement(const char *t) : text(QString::fromUtf8(t)) {}
    SqlStatement(QString t) : text(std::move(t)) {}
    SqlStatement &bind(const QString &name, const QVariant &value)
    {
        params.append({name, value});
        return *this;
    }
    bool isEmpty() const { return text.trimmed().isEmpty(); }
};

} // namespace hs
