#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hs {

class PlaceDb;

// What the installation tools need to know of a column, read from the
// database itself so the schema files stay the one description of the tables.
struct ColumnInfo
{
    enum class Kind { Integer, Decimal, Text, DateTime, Binary, Other };

    QString name; // as the database reports it (PostgreSQL: lower case)
    Kind kind = Kind::Other;
    bool notNull = false;
    bool primaryKey = false;
    bool identity = false; // numbered by the database on insert
};

const char *columnKindName(ColumnInfo::Kind kind);

// Tables of a place in name order (the tools' own tables included).
QStringList placeTables(PlaceDb &place, QString *error);

// Columns of one table in declaration order; empty (and *error) on failure.
QList<ColumnInfo> tableColumns(PlaceDb &place, const QString &table, QString *error);

// The schema version a place is at: 0 when it has no version table yet,
// -1 on failure.
int placeSchemaVersion(PlaceDb &place, QString *error);

// Brings a place to the newest schema version the program knows, applying
// each newer step in order, each in its own transaction. Refuses a place that
// is newer than the program.
bool upgradePlace(PlaceDb &place, int *fromVersion, int *toVersion, QString *error);

} // namespace hs
