#include "data/schema/schema_info.h"

#include "data/db/place_db.h"
#include "data/schema/schema_script.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace hs {

namespace {

const QString kVersionTable = QStringLiteral("hs_schema_version");

QString errorText(const QSqlQuery &q)
{
    return sqlErrorText(q.lastError());
}

// Prepares `sql`, binds `values` in order and runs it; false and *error on failure.
bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    if (!q.prepare(sql)) {
        *error = errorText(q);
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = errorText(q);
        return false;
    }
    return true;
}

ColumnInfo::Kind kindOf(QString type)
{
    type = type.trimmed().toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("int")
        || type == QLatin1String("bigint") || type == QLatin1String("smallint"))
        return ColumnInfo::Kind::Integer;
    if (type.startsWith(QLatin1String("numeric")) || type.startsWith(QLatin1String("decimal")))
        return ColumnInfo::Kind::Decimal;
    if (type == QLatin1String("text"))
        return ColumnInfo::Kind::Text;
    if (type.startsWith(QLatin1String("timestamp")))
        return ColumnInfo::Kind::DateTime;
    if (type == QLatin1String("blob") || type == QLatin1String("bytea"))
        return ColumnInfo::Kind::Binary;
    return ColumnInfo::Kind::Other;
}

bool selectStrings(PlaceDb &place, const QString &sql, const QVariantList &values, QStringList *out,
    QString *error)
{
    QSqlQuery q(place.db());
    q.setForwardOnly(true);
    if (!execBound(q, sql, values, error))
        return false;
    while (q.next())
        out->append(q.value(0).toString());
    return true;
}

} // namespace

const char *columnKindName(ColumnInfo::Kind kind)
{
    switch (kind) {
    case ColumnInfo::Kind::Integer:
        return "integer";
    case ColumnInfo::Kind::Decimal:
        return "decimal";
    case ColumnInfo::Kind::Text:
        return "text";
    case ColumnInfo::Kind::DateTime:
        return "date-time";
    case ColumnInfo::Kind::Binary:
        return "binary";
    case ColumnInfo::Kind::Other:
        break;
    }
    return "other";
}

QStringList placeTables(PlaceDb &place, QString *error)
{
    QStringList tables;
    const bool ok = place.isPostgres()
        ? selectStrings(place,
            QStringLiteral("SELECT table_name FROM information_schema.tables "
                           "WHERE table_schema = ? AND table_type = 'BASE TABLE' "
                           "ORDER BY table_name"),
            { place.place() }, &tables, error)
        : selectStrings(place,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
            {}, &tables, error);
    return ok ? tables : QStringList();
}

QList<ColumnInfo> tableColumns(PlaceDb &place, const QString &table, QString *error)
{
    QList<ColumnInfo> columns;
    QSqlQuery q(place.db());
    q.setForwardOnly(true);
    if (place.isPostgres()) {
        QStringList keys;
        if (!selectStrings(place,
                QStringLiteral(
                    "SELECT k.column_name FROM information_schema.table_constraints c "
                    "JOIN information_schema.key_column_usage k "
                    "ON k.constraint_name = c.constraint_name "
                    "AND k.table_schema = c.table_schema AND k.table_name = c.table_name "
                    "WHERE c.constraint_type = 'PRIMARY KEY' "
                    "AND c.table_schema = ? AND c.table_name = ?"),
                { place.place(), table }, &keys, error))
            return {};
        if (!execBound(q,
                QStringLiteral("SELECT column_name, data_type, is_nullable, is_identity "
                               "FROM information_schema.columns "
                               "WHERE table_schema = ? AND table_name = ? "
                               "ORDER BY ordinal_position"),
                { place.place(), table }, error))
            return {};
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(0).toString();
            c.kind = kindOf(q.value(1).toString());
            c.notNull = q.value(2).toString() == QLatin1String("NO");
            c.identity = q.value(3).toString() == QLatin1String("YES");
            c.primaryKey = keys.contains(c.name);
            columns.append(c);
        }
    } else {
        QStringList autoIncrement;
        if (!selectStrings(place,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                               "AND name = ? AND sql LIKE '%AUTOINCREMENT%'"),
                { table }, &autoIncrement, error))
            return {};
        if (!execBound(q,
                QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) "
                               "ORDER BY cid"),
                { table }, error))
            return {};
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(0).toString();
            c.kind = kindOf(q.value(1).toString());
            c.primaryKey = q.value(3).toInt() > 0;
            // A primary key never holds NULL, whatever the declaration says.
            c.notNull = q.value(2).toInt() != 0 || c.primaryKey;
            c.identity
                = c.primaryKey && c.kind == ColumnInfo::Kind::Integer && !autoIncrement.isEmpty();
            columns.append(c);
        }
    }
    if (columns.isEmpty() && error->isEmpty())
        *error = QStringLiteral("%1.%2 does not exist").arg(place.place(), table);
    return columns;
}

int placeSchemaVersion(PlaceDb &place, QString *error)
{
    QString err;
    const QStringList tables = placeTables(place, &err);
    if (!err.isEmpty()) {
        *error = err;
        return -1;
    }
    if (!tables.contains(kVersionTable))
        return 0;
    QSqlQuery q(place.db());
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM %1").arg(kVersionTable))) {
        *error = errorText(q);
        return -1;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

bool upgradePlace(PlaceDb &place, int *fromVersion, int *toVersion, QString *error)
{
    const QString backend
        = place.isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite");
    const QList<SchemaStep> steps = schemaSteps(backend, place.layout());
    if (steps.isEmpty()) {
        *error = QStringLiteral("no schema files for %1 on %2").arg(place.layout(), backend);
        return false;
    }
    const int current = placeSchemaVersion(place, error);
    if (current < 0)
        return false;
    *fromVersion = current;
    *toVersion = current;
    if (current > steps.last().version) {
        *error = QStringLiteral("%1 is at schema version %2, newer than this program (%3)")
                     .arg(place.place())
                     .arg(current)
                     .arg(steps.last().version);
        return false;
    }
    if (!place.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                                   "version INTEGER NOT NULL PRIMARY KEY, "
                                   "appliedAt TEXT NOT NULL)")
                        .arg(kVersionTable),
            {}, error))
        return false;

    QSqlDatabase db = place.db();
    for (const SchemaStep &step : steps) {
        if (step.version <= current)
            continue;
        if (!db.transaction()) {
            *error = db.lastError().text();
            return false;
        }
        bool ok = true;
        for (const QString &statement : splitSqlScript(step.sql)) {
            if (!place.exec(statement, {}, error)) {
                error->prepend(step.name + QStringLiteral(": "));
                ok = false;
                break;
            }
        }
        ok = ok
            && place.exec(QStringLiteral("INSERT INTO %1 (version, appliedAt) VALUES (?, ?)")
                              .arg(kVersionTable),
                { step.version, QDateTime::currentDateTime().toString(Qt::ISODateWithMs) }, error);
        if (!ok) {
            db.rollback();
            return false;
        }
        if (!db.commit()) {
            *error = db.lastError().text();
            db.rollback();
            return false;
        }
        *toVersion = step.version;
    }
    return true;
}

} // namespace hs
