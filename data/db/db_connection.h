#pragma once

#include "data/db/install_settings.h"
#include "data/db/sql_dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace hs {

// How long a desk waits on the central server. The server ends a lock wait,
// a statement and a transaction left open after these (asked for on every
// desk connection and set on the clinics' logins as well); a server that
// does not answer at all is given up after kDeskWaitLimitMs (CallWatch).
inline constexpr int kServerLockTimeoutMs = 5000;
inline constexpr int kServerStatementTimeoutMs = 15000;
inline constexpr int kServerIdleInTransactionMs = 60000;
inline constexpr int kDeskWaitLimitMs = kServerStatementTimeoutMs + 5000;

// One named Qt SQL connection of the data module together with the query
// objects that live on it. It opens on demand; closing it drops every result
// on it. The query objects keep their addresses for the connection's whole
// life, so callers may hold the pointers the data module hands out.
class DbConnection
{
public:
    enum class Target {
        Clinic, // schema tcm plus the tcm_<year> schemas of earlier years
        Knowledge, // schema ai_tcm
        Pictures, // schema img
        LocalFile, // db/loc.db, tables unqualified
    };

    DbConnection(QString name, Target target, int queryCount);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // Where to connect; closes the connection. `localPath` is for LocalFile.
    // Must be called once before anything else.
    void configure(const InstallSettings &settings, const QString &localPath = {});

    bool isOpen() const;
    bool open(QString *error = nullptr); // nothing to do when already open
    bool reopen(QString *error = nullptr);
    void close();
    // Whether a trivial statement still runs (a server may have dropped us).
    bool isAlive() const;
    // Before a call on a kept connection: opens it when closed, and replaces
    // an open server connection the server has visibly hung up on (restart,
    // administrator's kill). The check is a look at the socket, no round trip.
    bool ready(QString *error = nullptr);
    // Whether the server has closed this open connection's socket.
    bool hungUp() const;
    // Kept between calls (central server) or opened afresh for each call
    // that reconnects (embedded files, where opening costs next to nothing
    // and picks up a year archive made meanwhile).
    bool isKept() const;
    // The socket of an open central-server connection (for CallWatch); -1
    // otherwise.
    int socket() const;

    QSqlQuery *query(int index) const;
    // The file this connection reads on the embedded database (db/<catalogue>.db
    // or db/loc.db); empty on the central server.
    QString embeddedFile() const;
    QString name() const { return m_name; }
    QSqlDatabase database() const;
    SqlDialect dialect() const;

private:
    bool openSqliteServer(QString *error);
    bool openPostgres(QString *error);
    bool openLocal(QString *error);
    void resetQueries();

    QString m_name; // stem; the Qt connection name adds a generation
    QString m_connectionName; // changes when the driver changes
    int m_generation = 0;
    Target m_target;
    int m_queryCount;
    InstallSettings m_settings;
    QString m_localPath;
    QString m_driver;
    std::vector<std::unique_ptr<QSqlQuery>> m_queries;
};

} // namespace hs
