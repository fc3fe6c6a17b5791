#include "data/schema/standby.h"

#include "data/schema/central_access.h"
#include "data/db/place_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVersionNumber>

#include <atomic>

#include <unistd.h>

namespace hs {

namespace {

Q_LOGGING_CATEGORY(lcStandby, "hengsu.schema.standby")

// libpq's quoting of a connection-string value.
QString connValue(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Runs one of PostgreSQL's programs; as "postgres" when this runs as root
// (the server refuses root). `password` goes in the environment, never on the
// command line.
bool runProgram(const QString &program, const QStringList &args, const QString &password,
    QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!password.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), password);
        p.setProcessEnvironment(env);
    }
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"),
            QStringList { QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                program }
                + args);
    else
        p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2")
                     .arg(QFileInfo(program).fileName(),
                         QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

// A connection to the primary outside any transaction (ALTER SYSTEM needs one).
class PrimaryConnection
{
public:
    explicit PrimaryConnection(const InstallSettings &settings)
    {
        static std::atomic<int> counter { 0 };
        m_name = QStringLiteral("hs_standby_%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        configureServerConnection(db, settings, settings.database);
        if (!db.open())
            m_error = unreachableServerText(settings, db.lastError());
    }
    ~PrimaryConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QString error() const { return m_error; }

    // The first column of the first row, or an empty string.
    QString value(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        bool ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
        if (!ok) {
            m_error = sqlErrorText(q.lastError());
            return {};
        }
        return q.next() ? q.value(0).toString() : QString();
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (q.exec(sql))
            return true;
        m_error = sqlErrorText(q.lastError());
        return false;
    }

private:
    QString m_name;
    QString m_error;
};

// Waits until the primary lists the standby in `state` (streaming) or with
// sync_state `sync`.
bool waitFor(PrimaryConnection &primary, const QString &sql, const QString &name, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (!primary.value(sql, { name }).isEmpty())
            return true;
        QThread::msleep(200);
    }
    return false;
}

} // namespace

QString postgresBinDir()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber v = QVersionNumber::fromString(entry);
        if (QFile::exists(root.filePath(entry + QStringLiteral("/bin/pg_basebackup")))
            && (best.isEmpty() || v > bestVersion)) {
            best = root.filePath(entry + QStringLiteral("/bin"));
            bestVersion = v;
        }
    }
    return best;
}

bool setUpStandby(const InstallSettings &settings, const StandbyOptions &options, QString *error)
{
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!plainName.match(options.name).hasMatch()) {
        *error = QStringLiteral("the standby's name \"%1\" must be lower-case letters, digits "
                                "and _")
                     .arg(options.name);
        return false;
    }
    if (options.port <= 0 || options.port > 65535) {
        *error = QStringLiteral("bad standby port %1").arg(options.port);
        return false;
    }
    const QString bin = options.binDir.isEmpty() ? postgresBinDir() : options.binDir;
    if (bin.isEmpty()) {
        *error = QStringLiteral("no PostgreSQL programs below /usr/lib/postgresql");
        return false;
    }
    const QDir data(options.dataDir);
    if (data.exists() && !data.isEmpty()) {
        *error = QStringLiteral("%1 is not empty").arg(data.absolutePath());
        return false;
    }
    if (!data.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("cannot create %1").arg(data.absolutePath());
        return false;
    }
    QFile::setPermissions(data.absolutePath(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The server's user owns its data folder.
    if (::geteuid() == 0
        && QProcess::execute(QStringLiteral("chown"), { QStringLiteral("postgres:"), data.absolutePath() })
            != 0) {
        *error = QStringLiteral("cannot give %1 to the user postgres").arg(data.absolutePath());
        return false;
    }

    DatabaseLogin replica;
    if (!issueReplicationLogin(settings, &replica, error))
        return false;

    const QString host = settings.host.isEmpty() ? QStringLiteral("127.0.0.1") : settings.host;
    const QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 application_name=%4")
                                 .arg(connValue(host))
                                 .arg(settings.port)
                                 .arg(connValue(replica.login), options.name);
    if (!runProgram(bin + QStringLiteral("/pg_basebackup"),
            { QStringLiteral("-D"), data.absolutePath(), QStringLiteral("-R"),
                QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("-c"),
                QStringLiteral("fast"), QStringLiteral("-d"), conninfo },
            replica.password, error))
        return false;
    // The standby's own port; whatever the copied settings said.
    {
        QFile autoConf(data.filePath(QStringLiteral("postgresql.auto.conf")));
        if (!autoConf.open(QIODevice::Append)) {
            *error = QStringLiteral("cannot write %1: %2").arg(autoConf.fileName(), autoConf.errorString());
            return false;
        }
        autoConf.write(QStringLiteral("port = %1\n").arg(options.port).toUtf8());
    }
    if (!QFile::exists(data.filePath(QStringLiteral("postgresql.conf")))) {
        *error = QStringLiteral("the primary keeps its postgresql.conf outside its data folder: "
                                "copy it (and pg_hba.conf) into %1 and start the standby there; "
                                "then run this again with an empty folder")
                     .arg(data.absolutePath());
        return false;
    }
    if (!runProgram(bin + QStringLiteral("/pg_ctl"),
            { QStringLiteral("-D"), data.absolutePath(), QStringLiteral("-l"),
                data.filePath(QStringLiteral("standby.log")), QStringLiteral("-w"),
                QStringLiteral("start") },
            {}, error))
        return false;

    PrimaryConnection primary(settings);
    if (!primary.error().isEmpty()) {
        *error = primary.error();
        return false;
    }
    if (!waitFor(primary,
            QStringLiteral("SELECT 1 FROM pg_stat_replication WHERE application_name = ? "
                           "AND state = 'streaming'"),
            options.name, 60000)) {
        *error = QStringLiteral("the standby started but does not stream from the primary (see "
                                "%1); the primary was left as it was")
                     .arg(data.filePath(QStringLiteral("standby.log")));
        return false;
    }
    // From here on a commit waits until the standby has it.
    if (!primary.exec(QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = '\"%1\"'")
                          .arg(options.name))
        || !primary.exec(QStringLiteral("ALTER SYSTEM SET synchronous_commit = 'on'"))
        || !primary.exec(QStringLiteral("SELECT pg_reload_conf()"))) {
        *error = primary.error();
        return false;
    }
    if (!waitFor(primary,
            QStringLiteral("SELECT 1 FROM pg_stat_replication WHERE application_name = ? "
                           "AND sync_state = 'sync'"),
            options.name, 30000)) {
        *error = QStringLiteral("the primary does not take the standby as synchronous");
        return false;
    }
    qCInfo(lcStandby).noquote() << "standby" << options.name << "streams synchronously on port"
                                << options.port;
    return true;
}

} // namespace hs
