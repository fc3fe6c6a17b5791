#include "data/schema/installation.h"

#include "data/schema/central_access.h"
#include "data/db/place_db.h"
#include "data/schema/schema_info.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace hs {

namespace {

// A plain connection to the central server, for what is not inside a place.
class ServerConnection
{
public:
    ServerConnection(const InstallSettings &s, const QString &database)
        : m_name(QStringLiteral("hs_schema_server_%1").arg(reinterpret_cast<quintptr>(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        configureServerConnection(db, s, database);
    }
    ~ServerConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool open()
    {
        QSqlDatabase d = db();
        if (!d.open())
            return false;
        QSqlQuery(d).exec(QStringLiteral("SET client_min_messages TO warning"));
        return true;
    }

private:
    QString m_name;
};

bool isValidDatabaseName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

// The places of an installation that has data; none is a failure.
bool installedPlaces(const InstallSettings &settings, QStringList *places, QString *error)
{
    if (!existingPlaces(settings, places, error))
        return false;
    if (places->isEmpty()) {
        *error = QStringLiteral("no installation data in %1")
                     .arg(QDir::toNativeSeparators(settings.dbDir()));
        return false;
    }
    return true;
}

} // namespace

bool loadInstallationSettings(const QString &programDir, InstallSettings *settings, QString *error)
{
    const QString conf
        = QDir(programDir).filePath(QStringLiteral("db/") + InstallSettings::fileName());
    if (!QFileInfo::exists(conf)) {
        *error = QStringLiteral("no installation in %1 (%2 is missing); hengsu-admin init "
                                "creates one")
                     .arg(QDir::toNativeSeparators(programDir), QDir::toNativeSeparators(conf));
        return false;
    }
    QString e;
    *settings = InstallSettings::load(programDir, &e);
    if (!e.isEmpty()) {
        *error = e;
        return false;
    }
    return true;
}

QStringList installationPlaceOrder(const QStringList &places)
{
    QStringList archives;
    for (const QString &p : places) {
        if (PlaceDb::isArchivePlace(p))
            archives.append(p);
    }
    std::sort(archives.begin(), archives.end());
    QStringList ordered;
    for (const QString &p :
        { QStringLiteral("tcm"), QStringLiteral("ai_tcm"), QStringLiteral("img") }) {
        if (places.contains(p))
            ordered.append(p);
    }
    ordered.append(archives);
    if (places.contains(QStringLiteral("loc")))
        ordered.append(QStringLiteral("loc"));
    return ordered;
}

bool existingPlaces(const InstallSettings &settings, QStringList *places, QString *error)
{
    places->clear();
    const QDir dbDir(settings.dbDir());
    QStringList found;
    if (settings.backend == InstallSettings::Backend::Postgres) {
        ServerConnection server(settings, settings.database);
        if (!server.open()) {
            *error = unreachableServerText(settings, server.db().lastError());
            return false;
        }
        QSqlQuery q(server.db());
        if (!q.exec(QStringLiteral("SELECT schema_name FROM information_schema.schemata"))) {
            *error = sqlErrorText(q.lastError());
            return false;
        }
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (name != QLatin1String("loc") && PlaceDb::isValidPlace(name))
                found.append(name);
        }
    } else {
        const QStringList files = dbDir.entryList({ QStringLiteral("*.db") }, QDir::Files);
        for (const QString &f : files) {
            const QString place = f.chopped(3);
            if (place != QLatin1String("loc") && PlaceDb::isValidPlace(place))
                found.append(place);
        }
    }
    if (QFileInfo::exists(dbDir.filePath(QStringLiteral("loc.db"))))
        found.append(QStringLiteral("loc"));
    *places = installationPlaceOrder(found);
    return true;
}

bool ensureServerDatabase(const InstallSettings &settings, bool *created, QString *error)
{
    *created = false;
    {
        ServerConnection server(settings, settings.database);
        if (server.open())
            return true;
        const QSqlError e = server.db().lastError();
        // Anything but "no such database" (3D000) is a reason to stop here.
        if (!sqlErrorText(e).contains(QLatin1String("does not exist"))
            && e.nativeErrorCode() != QLatin1String("3D000")) {
            *error = unreachableServerText(settings, e);
            return false;
        }
    }
    if (!isValidDatabaseName(settings.database)) {
        *error = QStringLiteral("the database %1 does not exist, and its name is not one this "
                                "tool creates (letters, digits, _)")
                     .arg(settings.database);
        return false;
    }
    ServerConnection maintenance(settings, QStringLiteral("postgres"));
    if (!maintenance.open()) {
        *error = QStringLiteral("the database %1 does not exist and cannot be created: %2")
                     .arg(settings.database, sqlErrorText(maintenance.db().lastError()));
        return false;
    }
    QSqlQuery q(maintenance.db());
    const QString name
        = maintenance.db().driver()->escapeIdentifier(settings.database, QSqlDriver::TableName);
    if (!q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(name))) {
        *error = QStringLiteral("cannot create the database %1: %2")
                     .arg(settings.database, sqlErrorText(q.lastError()));
        return false;
    }
    *created = true;
    return true;
}

bool dropServerSchemas(const InstallSettings &settings, const QStringList &schemas, QString *error)
{
    ServerConnection server(settings, settings.database);
    if (!server.open()) {
        *error = unreachableServerText(settings, server.db().lastError());
        return false;
    }
    QSqlQuery q(server.db());
    for (const QString &schema : schemas) {
        if (!PlaceDb::isValidPlace(schema) || schema == QLatin1String("loc"))
            continue; // only the installation's own schemas are ever dropped
        const QString name = server.db().driver()->escapeIdentifier(schema, QSqlDriver::TableName);
        if (!q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(name))) {
            *error = QStringLiteral("cannot drop schema %1: %2")
                         .arg(schema, sqlErrorText(q.lastError()));
            return false;
        }
    }
    return true;
}

bool countInstallationRows(
    const InstallSettings &settings, QList<TableCount> *counts, QString *error)
{
    counts->clear();
    QStringList places;
    if (!installedPlaces(settings, &places, error))
        return false;
    // Every installation has these; a missing one is a fault, not an omission.
    for (const char *required : {"tcm", "ai_tcm", "img", "loc"}) {
        if (!places.contains(QLatin1String(required))) {
            *error = QStringLiteral("%1 is missing from the installation").arg(QLatin1String(required));
            return false;
        }
    }
    for (const QString &place : places) {
        PlaceDb db(settings, place);
        if (!db.open(PlaceDb::Mode::Existing, error))
            return false;
        QString err;
        const QStringList tables = placeTables(db, &err);
        if (!err.isEmpty()) {
            *error = QStringLiteral("%1: %2").arg(place, err);
            return false;
        }
        if (tables.isEmpty()) {
            *error = QStringLiteral("%1 has no tables: the file is empty or damaged").arg(place);
            return false;
        }
        QSqlQuery q(db.db());
        for (const QString &table : tables) {
            // Table names come from the database's own catalogue.
            if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db.quote(table)))
                || !q.next()) {
                *error = QStringLiteral("%1.%2: %3").arg(place, table, sqlErrorText(q.lastError()));
                return false;
            }
            counts->append({ place, table, q.value(0).toLongLong() });
            q.finish();
        }
    }
    return true;
}

bool upgradeInstallation(const InstallSettings &settings, QStringList *report, QString *error)
{
    QStringList places;
    if (!installedPlaces(settings, &places, error))
        return false;
    for (const QString &place : places) {
        PlaceDb db(settings, place);
        if (!db.open(PlaceDb::Mode::Existing, error))
            return false;
        int from = 0;
        int to = 0;
        if (!upgradePlace(db, &from, &to, error))
            return false;
        report->append(from == to ? QStringLiteral("%1: %2 (current)").arg(place).arg(to)
                                  : QStringLiteral("%1: %2 -> %3").arg(place).arg(from).arg(to));
    }
    if (settings.backend == InstallSettings::Backend::Postgres) {
        // Roles, row-level security and grants, for tables and columns old and new.
        if (!applyCentralAccess(settings, error))
            return false;
    }
    return true;
}

} // namespace hs
