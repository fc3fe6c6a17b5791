#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hs {

// One versioned schema file built into the program:
// data/schema/sql/<backend>/<layout>/<NNN>_<what>.sql.
struct SchemaStep
{
    int version = 0;
    QString name; // file name, for messages
    QString sql;
};

// The steps of one layout ("tcm", "tcm_year", "ai_tcm", "img", "loc") for one
// backend ("sqlite" or "postgres"), in ascending version order.
QList<SchemaStep> schemaSteps(const QString &backend, const QString &layout);

// The newest version the program knows for a layout (0 when it has none).
int latestSchemaVersion(const QString &backend, const QString &layout);

// Splits a script into statements at the ";" that end them; "--" comments
// and quoted text are respected. Empty statements are dropped.
QStringList splitSqlScript(const QString &script);

} // namespace hs
