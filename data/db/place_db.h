#pragma once

#include "data/db/install_settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlError;

namespace hs {

// The server's own words for a failure, else the driver's.
QString sqlErrorText(const QSqlError &error);

// Points a QPSQL connection at the settings' central server and `database`.
void configureServerConnection(
    QSqlDatabase &db, const InstallSettings &settings, const QString &database);

// "cannot reach the database server <host>:<port> (database <name>): <why>"
QString unreachableServerText(const InstallSettings &settings, const QSqlError &error);

// A connection of the installation tools to one place of an installation:
// "tcm", "ai_tcm", "img", an archive "tcm_<year>" or the local file "loc".
// On the embedded backend a place is its own file db/<place>.db; on the
// central backend it is a schema of the one database, reached with the
// search path set to it. Either way statements name tables unqualified.
// The local file is always SQLite.
class PlaceDb
{
public:
    enum class Mode {
        Existing, // the place must be there already
        Create, // create the file or schema when missing
    };

    PlaceDb(const InstallSettings &settings, QString place);
    ~PlaceDb();
    PlaceDb(const PlaceDb &) = delete;
    PlaceDb &operator=(const PlaceDb &) = delete;

    bool open(Mode mode, QString *error);
    bool isOpen() const;

    QSqlDatabase db() const;
    const QString &place() const { return m_place; }
    bool isPostgres() const { return m_postgres; }
    QString filePath() const; // embedded: db/<place>.db
    // Which set of schema files describes the place: the place itself, or
    // "tcm_year" for every archive.
    QString layout() const;
    // An identifier written the way this backend quotes it.
    QString quote(const QString &identifier) const;

    // Runs one statement with positional values; false and *error on failure.
    bool exec(const QString &sql, const QVariantList &values, QString *error);

    static bool isValidPlace(const QString &place);
    static bool isArchivePlace(const QString &place); // tcm_<4 digits>
    static QString archivePlace(int year);

private:
    void close();

    InstallSettings m_settings;
    QString m_place;
    QString m_connection;
    bool m_postgres = false;
};

} // namespace hs
