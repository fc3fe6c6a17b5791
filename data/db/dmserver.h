#pragma once

#include "data/db/install_settings.h"
#include "data/db/sql_statement.h"

#include <QObject>
#include <QSqlQuery>

#include <memory>

namespace hs {

class MessageSink;

// The one data module: owns the connections and one reusable query object per
// purpose. Query operations return the module's own query object (never a
// copy, never to be freed) or nullptr on failure; a result stays readable
// until the next call on the same object. Failures show the fixed text through
// the message sink; nothing throws.
//
// Connections: con1 (clinic data, schema tcm and the tcm_<year> schemas),
// connAPI (ai_tcm), con_img (img), con2 (the local file db/loc.db).
// Embedded backend: SQLite files db/tcm.db, db/ai_tcm.db, db/img.db,
// db/tcm_<year>.db attached under those schema names. Central backend:
// PostgreSQL, one database, one schema per catalogue.
class TDMServer : public QObject
{
    Q_OBJECT
public:
    TDMServer(InstallSettings settings, MessageSink *sink, QObject *parent = nullptr);
    ~TDMServer() override;

    QSqlQuery *GetDB(const SqlStatement &stmt, bool server);
    QSqlQuery *GetDB1(const SqlStatement &stmt);
    QSqlQuery *GetDBAPI(const SqlStatement &stmt);
    QSqlQuery *getDBAPIPreHerbGrp(const SqlStatement &stmt, int primaryId);
    QSqlQuery *GetDB_Loc(const SqlStatement &stmt);
    bool ExecSql(const SqlStatement &stmt, bool server);
    // A change on the server whose result rows are read ("... RETURNING", or
    // a function that writes): sent once and never again, even when the
    // connection breaks meanwhile (it may have been carried out). Returns the
    // module's query object, or nullptr with the data module's message.
    QSqlQuery *GetDBChange(const SqlStatement &stmt);
    bool ExecLstSql(const QList<SqlStatement> &stmts, bool server);

    // The one-entry cache of getDBAPIPreHerbGrp: the query object and its tag
    // (the primary id of the open result; 0 after a failure).
    QSqlQuery *qryPreHerbGrp() const;
    int qryPreHerbGrpTag() const;

    // Direct query on the picture catalogue; the caller runs and checks it.
    QSqlQuery *qryImg();

    bool webSql = false;

    const InstallSettings &settings() const;
    // Points the server connections somewhere else (closing them); the local
    // file stays the one found at creation.
    void setSettings(const InstallSettings &settings);
    bool hasLocalFile() const; // db/loc.db was there at creation

    // The text a statement runs as on this backend (for tests and tools).
    QString adapt(const QString &text) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Runs a statement on one of the module's query objects (qryImg()) the way
// the module runs its own: adapted to the backend, values bound, never
// prepared by name on the central server. False with the driver's text.
bool RunStatement(QSqlQuery &q, const SqlStatement &stmt, QString *error = nullptr);

// Visit number of a patient's next visit in the signed-in clinic ("1" when
// there is none or the query fails).
QString GetClinicTimes(TDMServer &db, const QString &shopId, const QString &patId);

} // namespace hs
