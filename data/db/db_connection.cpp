#include "data/db/db_connection.h"

#include "data/db/call_watch.h"
#include "data/db/inline_values.h"
#include "data/log/log_categories.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimeZone>
#include <QUrl>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>

namespace hs {

namespace {

const QString kSqliteDriver = QStringLiteral("QSQLITE");
const QString kPostgresDriver = QStringLiteral("QPSQL");
// Waits for another writer of the same file instead of failing at once.
const QString kSqliteOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_URI");
// A server that does not answer must not freeze the window for long: a
// connection attempt gives up after 5 s; keepalives notice a server machine
// gone (or a cut cable) within about a minute on an idle connection; the
// server ends waits for locks, long statements and transactions left open
// (whatever the login's own settings say).
QString postgresOptions()
{
    return QStringLiteral("connect_timeout=5;application_name=hengsu;keepalives=1;"
                          "keepalives_idle=30;keepalives_interval=10;keepalives_count=3;"
                          "options='-c lock_timeout=%1 -c statement_timeout=%2 "
                          "-c idle_in_transaction_session_timeout=%3'")
        .arg(kServerLockTimeoutMs)
        .arg(kServerStatementTimeoutMs)
        .arg(kServerIdleInTransactionMs);
}

PGconn *libpqConnection(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The driver hands out its libpq connection under the struct's own name.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0
            && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// An SQLite URI that opens an existing file read-write and never creates one:
// a missing file is an unreachable database, not a new empty one.
QString existingFileUri(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + QStringLiteral("?mode=rw");
}

QString catalogueOf(DbConnection::Target target)
{
    switch (target) {
    case DbConnection::Target::Clinic:
        return QStringLiteral("tcm");
    case DbConnection::Target::Knowledge:
        return QStringLiteral("ai_tcm");
    case DbConnection::Target::Pictures:
        return QStringLiteral("img");
    case DbConnection::Target::LocalFile:
        break;
    }
    return {};
}

bool attach(QSqlDatabase &db, const QString &dbDir, const QString &schema, QString *error)
{
    // The schema name is one of ours (fixed or matched as tcm_<digits>); the path is bound.
    QSqlQuery q(db);
    bool ok = q.prepare(QStringLiteral("ATTACH DATABASE :file AS %1").arg(schema));
    if (ok) {
        q.bindValue(QStringLiteral(":file"),
            existingFileUri(QDir(dbDir).filePath(schema + QStringLiteral(".db"))));
        ok = q.exec();
    }
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(schema, q.lastError().text());
    return ok;
}

// The files of earlier years, newest first.
QStringList yearSchemas(const QString &dbDir)
{
    static const QRegularExpression pattern(QStringLiteral("^(tcm_[0-9]{4})\\.db$"));
    QStringList schemas;
    const QStringList files = QDir(dbDir).entryList({ QStringLiteral("tcm_*.db") }, QDir::Files);
    for (const QString &file : files) {
        const QRegularExpressionMatch m = pattern.match(file);
        if (m.hasMatch())
            schemas.append(m.captured(1));
    }
    std::sort(schemas.begin(), schemas.end(), std::greater<>());
    return schemas;
}

} // namespace

DbConnection::DbConnection(QString name, Target target, int queryCount)
    : m_name(std::move(name))
    , m_target(target)
    , m_queryCount(queryCount)
{
}

DbConnection::~DbConnection()
{
    m_queries.clear();
    if (!m_connectionName.isEmpty()) {
        database().close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void DbConnection::configure(const InstallSettings &settings, const QString &localPath)
{
    close();
    m_settings = settings;
    m_localPath = localPath;
    const QString driver
        = m_target != Target::LocalFile && settings.backend == InstallSettings::Backend::Postgres
        ? kPostgresDriver
        : kSqliteDriver;
    if (driver == m_driver)
        return;
    // The query objects move to the new driver before the old one goes, so
    // none of them ever points at a removed connection.
    const QString old = m_connectionName;
    m_connectionName = QStringLiteral("%1_%2").arg(m_name).arg(++m_generation);
    QSqlDatabase::addDatabase(driver, m_connectionName);
    m_driver = driver;
    if (m_queries.empty()) {
        for (int i = 0; i < m_queryCount; ++i)
            m_queries.push_back(std::make_unique<QSqlQuery>(database()));
    } else {
        resetQueries();
    }
    if (!old.isEmpty())
        QSqlDatabase::removeDatabase(old);
}

QSqlDatabase DbConnection::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

SqlDialect DbConnection::dialect() const
{
    return m_driver == kPostgresDriver ? SqlDialect::Postgres : SqlDialect::Sqlite;
}

bool DbConnection::isOpen() const
{
    return !m_driver.isEmpty() && database().isOpen();
}

bool DbConnection::open(QString *error)
{
    if (m_driver.isEmpty()) {
        if (error)
            *error = QStringLiteral("connection not configured");
        return false;
    }
    if (isOpen())
        return true;
    bool ok = false;
    if (m_target == Target::LocalFile)
        ok = openLocal(error);
    else if (m_driver == kPostgresDriver)
        ok = openPostgres(error);
    else
        ok = openSqliteServer(error);
    if (!ok) {
        database().close();
        return false;
    }
    resetQueries();
    return true;
}

bool DbConnection::reopen(QString *error)
{
    close();
    return open(error);
}

void DbConnection::close()
{
    if (m_driver.isEmpty())
        return;
    resetQueries();
    database().close();
}

bool DbConnection::isAlive() const
{
    if (!isOpen())
        return false;
    const CallWatch watch(socket(), kDeskWaitLimitMs);
    QSqlQuery probe(database());
    return probe.exec(QStringLiteral("SELECT 1")) && probe.next();
}

bool DbConnection::isKept() const
{
    return m_driver == kPostgresDriver && m_target != Target::LocalFile;
}

bool DbConnection::hungUp() const
{
    if (!isKept() || !isOpen())
        return false;
    const QSqlDatabase db = database();
    if (!db.driver()->handle().isValid())
        return false;
    PGconn *conn = libpqConnection(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return true;
    pollfd fd {};
    fd.fd = PQsocket(conn);
    fd.events = POLLIN | POLLRDHUP;
    if (fd.fd < 0 || ::poll(&fd, 1, 0) < 0)
        return true;
    if (fd.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL))
        return true;
    // An idle connection gets nothing but the odd notice; a closing server
    // sends its last words and the end of the stream.
    if (fd.revents & POLLIN)
        return PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK;
    return false;
}

int DbConnection::socket() const
{
    if (!isKept() || !isOpen())
        return -1;
    PGconn *conn = libpqConnection(database());
    return conn ? PQsocket(conn) : -1;
}

bool DbConnection::ready(QString *error)
{
    if (!isKept())
        return reopen(error);
    if (hungUp())
        close();
    return open(error);
}

QString DbConnection::embeddedFile() const
{
    if (m_target == Target::LocalFile)
        return m_localPath;
    if (m_driver == kPostgresDriver || m_driver.isEmpty())
        return {};
    return QDir(m_settings.dbDir()).filePath(catalogueOf(m_target) + QStringLiteral(".db"));
}

QSqlQuery *DbConnection::query(int index) const
{
    return m_queries.at(size_t(index)).get();
}

// Drops every result: each query object starts afresh on this connection
// (never on Qt's default connection, which a bare QSqlQuery would open).
void DbConnection::resetQueries()
{
    for (auto &q : m_queries)
        *q = QSqlQuery(database());
}

bool DbConnection::openSqliteServer(QString *error)
{
    // An empty in-memory main database with each catalogue file attached under
    // its schema name, so "tcm.pat" means the same as on the central server.
    QSqlDatabase db = database();
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.setConnectOptions(kSqliteOptions);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    const QString dbDir = m_settings.dbDir();
    if (!attach(db, dbDir, catalogueOf(m_target), error))
        return false;
    if (m_target == Target::Clinic) {
        // SQLite attaches a limited number of files; the newest years get the places.
        for (const QString &schema : yearSchemas(dbDir)) {
            attach(db, dbDir, schema, nullptr);
        }
    }
    return true;
}

bool DbConnection::openPostgres(QString *error)
{
    QSqlDatabase db = database();
    db.setHostName(m_settings.host);
    db.setPort(m_settings.port);
    db.setDatabaseName(m_settings.database);
    db.setUserName(m_settings.login);
    db.setPassword(m_settings.password);
    QString options = postgresOptions();
    if (!m_settings.standbyHost.isEmpty()) {
        // libpq tries the servers in turn and keeps the one that takes writes:
        // the primary, or the standby once it has been promoted.
        db.setHostName(m_settings.host + u',' + m_settings.standbyHost);
        db.setPort(-1);
        options += QStringLiteral(";port=%1,%2;target_session_attrs=read-write")
                       .arg(m_settings.port)
                       .arg(m_settings.standbyPort);
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // Times the server writes itself (column defaults, CURRENT_TIMESTAMP) in the
    // clinic's wall-clock time. Nothing the desk stores depends on it: a visit's
    // time is bound from the desk's clock, because a session setting is not
    // something a transaction pooler in front of the server can be relied on to
    // keep. Sent as one simple query: a statement prepared by name would not
    // outlive the pooler's transaction.
    const QString zoneId = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    QSqlQuery zone(db);
    if (!zone.exec(inlineValues(QStringLiteral("SELECT set_config('TimeZone', :zone, false)"),
            { { QStringLiteral("zone"), zoneId } }, *db.driver()))) {
        // The desk still works; only times the server writes on its own come
        // out in the server's zone.
        qCWarning(lcData).noquote() << m_name << "cannot set the time zone" << zoneId
                                    << "on the server:" << zone.lastError().text();
    }
    return true;
}

bool DbConnection::openLocal(QString *error)
{
    QSqlDatabase db = database();
    db.setDatabaseName(existingFileUri(m_localPath));
    db.setConnectOptions(kSqliteOptions);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace hs
