#include "data/db/dmserver.h"

#include "data/db/embedded_file.h"
#include "data/log/log_categories.h"

#include "data/db/call_watch.h"
#include "data/db/db_connection.h"
#include "data/db/inline_values.h"
#include "data/db/message_sink.h"
#include "data/db/sql_dialect.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <atomic>

namespace hs {

namespace {

const QString kNetworkError = QStringLiteral("网络异常，获取数据失败");
// The server refused the installation's database login: its password no longer
// matches (changed on the server, by the clinic's own login too) or the login
// was withdrawn. Only the administrator can issue it anew.
const QString kLoginRefused =
    QStringLiteral("数据库登录被拒绝（密码已更改或登录已停用），请联系管理员重新发放本诊所的数据库登录");

bool loginRefused(const QString &reason)
{
    return reason.contains(QLatin1String("28P01"))
        || reason.contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive);
}
const QString kMissingLocalFile = QStringLiteral("缺少loc.db文件，请与服务商联系");
const QString kLocalFileFailed = QStringLiteral("读取本地知识库 loc.db 失败，请与服务商联系");

// Query objects of each connection.
enum Con1Query { qryMsSql, qryMSSqlExec, qryMsSql1, con1QueryCount };
enum ConnApiQuery { qryAPI, qryPreHerbGrpIndex, connApiQueryCount };
enum Con2Query { qry_Loc1, qry_Loc2, con2QueryCount };

// Several data modules may live in one process (tools, tests): each gets
// connection names of its own.
QString connectionPrefix()
{
    static std::atomic<int> counter { 0 };
    return QStringLiteral("hs_dm%1_").arg(++counter);
}

// Closes the previous result of `q`, then prepares, binds and runs the statement.
// A statement without values runs unprepared: PostgreSQL cannot prepare schema
// statements, and there is nothing to bind. On the central server the values
// go escaped by the driver inside one simple query (see inlineValues): the
// connection may be one a transaction pooler shares between desks, where a
// statement prepared by name in one transaction is gone in the next.
bool run(QSqlQuery *q, const SqlStatement &stmt, SqlDialect dialect, QString *error = nullptr)
{
    q->finish();
    if (stmt.params.isEmpty() || dialect == SqlDialect::Postgres) {
        QString text = adaptSql(stmt.text, dialect);
        if (!stmt.params.isEmpty()) {
            QList<QPair<QString, QVariant>> values;
            values.reserve(stmt.params.size());
            for (const auto &[name, value] : stmt.params)
                values.append({ name, adaptValue(value, dialect) });
            text = inlineValues(text, values, *q->driver(), error);
            if (text.isEmpty())
                return false;
        }
        const bool ok = q->exec(text);
        if (!ok && error)
            *error = q->lastError().text();
        return ok;
    }
    bool ok = q->prepare(adaptSql(stmt.text, dialect));
    if (ok) {
        for (const auto &[name, value] : stmt.params) {
            const QString placeholder = name.startsWith(u':') ? name : u':' + name;
            q->bindValue(placeholder, adaptValue(value, dialect));
        }
        ok = q->exec();
    }
    if (!ok && error)
        *error = q->lastError().text();
    return ok;
}

// A statement on one of the data module's connections. On the central server
// the desk waits at most kDeskWaitLimitMs for the answer (CallWatch); the
// reason of a call given up goes to the log with the statement's failure.
bool run(DbConnection &con, QSqlQuery *q, const SqlStatement &stmt, QString *error = nullptr)
{
    const CallWatch watch(con.socket(), kDeskWaitLimitMs);
    const bool ok = run(q, stmt, con.dialect(), error);
    if (!ok && watch.cutOff() && error)
        *error = QStringLiteral("no answer from the server within %1 s, connection given up: %2")
                     .arg(kDeskWaitLimitMs / 1000)
                     .arg(*error);
    return ok;
}

} // namespace

struct TDMServer::Private
{
    explicit Private(const QString &prefix)
        : con1(prefix + QStringLiteral("con1"), DbConnection::Target::Clinic, con1QueryCount)
        , connAPI(prefix + QStringLiteral("connAPI"), DbConnection::Target::Knowledge,
              connApiQueryCount)
        , con_img(prefix + QStringLiteral("con_img"), DbConnection::Target::Pictures, 1)
        , con2(prefix + QStringLiteral("con2"), DbConnection::Target::LocalFile, con2QueryCount)
    {
    }

    void show(const QString &text, MessageSink::Kind kind) const
    {
        if (sink)
            sink->showMessage(text, kind);
    }

    // A failed call: the reason goes to the log; the user is told about a
    // missing or damaged file of the embedded database by its name, about a
    // database login the server refuses, and otherwise gets the network text.
    void showFailure(const DbConnection &con, MessageSink::Kind kind, const QString &reason,
                     const QString &fallback = kNetworkError) const
    {
        qCWarning(lcData).noquote() << con.name() << "failed:" << reason;
        const QString fileText = EmbeddedFileProblem(con.embeddedFile(), reason);
        show(!fileText.isEmpty() ? fileText : loginRefused(reason) ? kLoginRefused : fallback, kind);
    }

    // A failed statement may mean the server dropped the connection: then close
    // it, so the next call connects afresh instead of failing forever.
    static void dropIfDead(DbConnection &con)
    {
        if (!con.isAlive())
            con.close();
    }

    // Readies a connection for a call. `reconnect`: the call stands for a
    // reconnect (a kept server connection is checked and replaced when the
    // server has dropped it; an embedded one is opened afresh); otherwise an
    // embedded connection is only opened when closed.
    static bool prepare(DbConnection &con, bool reconnect, QString *error = nullptr)
    {
        if (con.isKept() || reconnect)
            return con.ready(error);
        return con.open(error);
    }

    // Runs a read on `index` of `con`. When it fails because the server
    // dropped the connection unnoticed (a restart while the socket looked
    // quiet), the read is sent once more on a new connection: a read changes
    // nothing, so repeating it is safe. Writes are never repeated.
    static QSqlQuery *read(DbConnection &con, int index, const SqlStatement &stmt, bool reconnect,
        QString *error = nullptr)
    {
        if (!prepare(con, reconnect, error))
            return nullptr;
        QSqlQuery *q = con.query(index);
        if (run(con, q, stmt, error))
            return q;
        if (!con.isKept() || con.isAlive())
            return nullptr;
        qCInfo(lcData).noquote() << con.name() << "was dropped by the server; reading again on a "
                                                  "new connection";
        con.close();
        if (!con.open(error))
            return nullptr;
        q = con.query(index);
        if (run(con, q, stmt, error))
            return q;
        dropIfDead(con);
        return nullptr;
    }

    InstallSettings settings;
    MessageSink *sink = nullptr;
    QString localPath;
    bool hasLocalFile = false;
    int preHerbGrpTag = 0;
    DbConnection con1;
    DbConnection connAPI;
    DbConnection con_img;
    DbConnection con2;
};

TDMServer::TDMServer(InstallSettings settings, MessageSink *sink, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(connectionPrefix()))
{
    d->settings = std::move(settings);
    d->sink = sink;
    d->localPath = QDir(d->settings.dbDir()).filePath(QStringLiteral("loc.db"));
    d->hasLocalFile = QFileInfo(d->localPath).isFile();
    d->con1.configure(d->settings);
    d->connAPI.configure(d->settings);
    d->con_img.configure(d->settings);
    d->con2.configure(d->settings, d->localPath);
    if (!d->hasLocalFile)
        d->show(kMissingLocalFile, MessageSink::Kind::Program);
}

TDMServer::~TDMServer() = default;

const InstallSettings &TDMServer::settings() const
{
    return d->settings;
}

void TDMServer::setSettings(const InstallSettings &settings)
{
    d->settings = settings;
    d->preHerbGrpTag = 0;
    d->con1.configure(settings);
    d->connAPI.configure(settings);
    d->con_img.configure(settings);
}

bool TDMServer::hasLocalFile() const
{
    return d->hasLocalFile;
}

QString TDMServer::adapt(const QString &text) const
{
    return adaptSql(text, d->con1.dialect());
}

QSqlQuery *TDMServer::GetDB(const SqlStatement &stmt, bool server)
{
    // Every call stands for a reconnect of con1, in both modes: a kept server
    // connection is checked and replaced when dropped, so a dead server is
    // noticed here even when the statement is for the local file.
    QString error;
    if (server) {
        if (QSqlQuery *q = Private::read(d->con1, qryMsSql, stmt, true, &error))
            return q;
        if (!d->con1.isKept())
            d->con1.close();
        d->showFailure(d->con1, MessageSink::Kind::Program, error);
        return nullptr;
    }
    if (!Private::prepare(d->con1, true, &error)) {
        d->showFailure(d->con1, MessageSink::Kind::Program, error);
        return nullptr;
    }
    if (d->con2.open(&error)) {
        QSqlQuery *q = d->con2.query(qry_Loc1);
        if (run(d->con2, q, stmt, &error))
            return q;
    }
    d->showFailure(d->con2, MessageSink::Kind::Program, error);
    return nullptr;
}

QSqlQuery *TDMServer::GetDB1(const SqlStatement &stmt)
{
    QString error;
    if (QSqlQuery *q = Private::read(d->con1, qryMsSql1, stmt, false, &error))
        return q;
    Private::dropIfDead(d->con1);
    d->showFailure(d->con1, MessageSink::Kind::Standard, error);
    return nullptr;
}

QSqlQuery *TDMServer::GetDBAPI(const SqlStatement &stmt)
{
    QString error;
    if (QSqlQuery *q = Private::read(d->connAPI, qryAPI, stmt, false, &error))
        return q;
    d->connAPI.close();
    d->showFailure(d->connAPI, MessageSink::Kind::Standard, error);
    return nullptr;
}

QSqlQuery *TDMServer::getDBAPIPreHerbGrp(const SqlStatement &stmt, int primaryId)
{
    QString error;
    if (QSqlQuery *q = Private::read(d->connAPI, qryPreHerbGrpIndex, stmt, false, &error)) {
        d->preHerbGrpTag = primaryId;
        return q;
    }
    d->connAPI.close();
    d->preHerbGrpTag = 0;
    d->showFailure(d->connAPI, MessageSink::Kind::Standard, error);
    return nullptr;
}

QSqlQuery *TDMServer::qryPreHerbGrp() const
{
    return d->connAPI.query(qryPreHerbGrpIndex);
}

int TDMServer::qryPreHerbGrpTag() const
{
    return d->preHerbGrpTag;
}

QSqlQuery *TDMServer::GetDB_Loc(const SqlStatement &stmt)
{
    QString error;
    if (d->con2.open(&error)) {
        QSqlQuery *q = d->con2.query(qry_Loc1);
        if (run(d->con2, q, stmt, &error))
            return q;
    }
    // A damaged file is named; a statement's own fault shows the engine's text.
    d->showFailure(d->con2, MessageSink::Kind::Standard, error, error.isEmpty() ? kLocalFileFailed : error);
    return nullptr;
}

bool TDMServer::ExecSql(const SqlStatement &stmt, bool server)
{
    DbConnection &con = server ? d->con1 : d->con2;
    QString error;
    if (!Private::prepare(con, false, &error)) {
        qCWarning(lcData).noquote() << con.name() << "cannot open:" << error;
        return false;
    }
    QSqlQuery *q = con.query(server ? int(qryMSSqlExec) : int(qry_Loc2));
    const bool ok = run(con, q, stmt, &error);
    q->finish();
    // A command that failed is never sent again: it may have been carried out
    // before the connection broke.
    if (!ok) {
        qCWarning(lcData).noquote() << con.name() << "statement failed:" << error;
        if (server)
            Private::dropIfDead(con);
    }
    return ok;
}

QSqlQuery *TDMServer::GetDBChange(const SqlStatement &stmt)
{
    QString error;
    // Checking (and replacing) a dropped connection first is safe: nothing
    // has been sent yet.
    if (Private::prepare(d->con1, true, &error)) {
        QSqlQuery *q = d->con1.query(qryMSSqlExec);
        if (run(d->con1, q, stmt, &error))
            return q;
        Private::dropIfDead(d->con1);
    }
    if (!d->con1.isKept())
        d->con1.close();
    d->showFailure(d->con1, MessageSink::Kind::Program, error);
    return nullptr;
}

bool TDMServer::ExecLstSql(const QList<SqlStatement> &stmts, bool server)
{
    DbConnection &con = server ? d->con1 : d->con2;
    QString error;
    if (!Private::prepare(con, true, &error)) {
        qCWarning(lcData).noquote() << con.name() << "cannot open:" << error;
        return false;
    }
    QSqlDatabase db = con.database();
    bool begun = false;
    {
        const CallWatch watch(con.socket(), kDeskWaitLimitMs);
        begun = db.transaction();
    }
    if (!begun) {
        // Nothing was written yet: a connection dropped unnoticed may be
        // replaced and the transaction begun once more.
        const bool again = con.isKept() && !con.isAlive() && con.reopen(&error);
        db = con.database();
        if (!again || !db.transaction()) {
            qCWarning(lcData).noquote() << con.name() << "cannot begin a transaction:"
                                        << (again ? db.lastError().text() : error);
            con.close();
            return false;
        }
    }
    QSqlQuery *q = con.query(server ? int(qryMSSqlExec) : int(qry_Loc2));
    for (const SqlStatement &stmt : stmts) {
        if (stmt.isEmpty())
            continue;
        const bool ok = run(con, q, stmt, &error);
        q->finish();
        if (!ok) {
            qCWarning(lcData).noquote() << con.name() << "statement failed, rolled back:" << error;
            if (!db.rollback())
                con.close();
            return false;
        }
    }
    bool committed = false;
    {
        const CallWatch watch(con.socket(), kDeskWaitLimitMs);
        committed = db.commit();
    }
    if (committed)
        return true;
    qCWarning(lcData).noquote() << con.name() << "commit failed:" << db.lastError().text();
    if (!db.rollback())
        con.close();
    return false;
}

bool RunStatement(QSqlQuery &q, const SqlStatement &stmt, QString *error)
{
    const SqlDialect dialect = q.driver() && q.driver()->dbmsType() == QSqlDriver::PostgreSQL
        ? SqlDialect::Postgres
        : SqlDialect::Sqlite;
    return run(&q, stmt, dialect, error);
}

QSqlQuery *TDMServer::qryImg()
{
    // Every use stands for a reconnect, so a dropped connection never lingers.
    d->con_img.ready();
    return d->con_img.query(0);
}

} // namespace hs
