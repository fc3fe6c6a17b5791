#include "tests/support/private_pg_server.h"

#include "tests/support/temp_program_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace hs::test {

int PrivatePgServer::freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

namespace {

QString newestBinDir()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber v = QVersionNumber::fromString(entry);
        if (QFile::exists(root.filePath(entry + QStringLiteral("/bin/initdb")))
            && (best.isEmpty() || v > bestVersion)) {
            best = root.filePath(entry + QStringLiteral("/bin"));
            bestVersion = v;
        }
    }
    return best;
}

QString randomPassword()
{
    QString pw;
    for (int i = 0; i < 20; ++i)
        pw.append(QLatin1Char(char('a' + QRandomGenerator::global()->bounded(26))));
    return pw;
}

} // namespace

PrivatePgServer::PrivatePgServer()
    : m_dir(QDir::tempPath() + QStringLiteral("/hs-private-pg-XXXXXX"))
{
    ensureCoreApplication();
    m_bin = newestBinDir();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server programs below /usr/lib/postgresql");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder");
        return;
    }
    m_password = randomPassword();
    const QString pwFile = m_dir.filePath(QStringLiteral("pw"));
    {
        QFile f(pwFile);
        if (!f.open(QIODevice::WriteOnly)) {
            m_error = f.errorString();
            return;
        }
        f.write(m_password.toUtf8() + '\n');
    }
    if (::geteuid() == 0) {
        // The server refuses to run as root: the folder goes to "postgres".
        if (!run({ QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("postgres:"),
                     m_dir.path() },
                &m_error))
            return;
    }
    if (!run({ m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"),
                 m_dir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
                 QStringLiteral("postgres"), QStringLiteral("--auth=scram-sha-256"),
                 QStringLiteral("--pwfile=") + pwFile, QStringLiteral("-E"), QStringLiteral("UTF8"),
                 QStringLiteral("--locale=C.UTF-8") },
            &m_error))
        return;
    m_port = freeLoopbackPort();
    if (!start() && m_error.isEmpty())
        m_error = QStringLiteral("the server did not start");
}

PrivatePgServer::~PrivatePgServer()
{
    if (m_port != 0)
        stop(QStringLiteral("immediate"));
}

bool PrivatePgServer::run(const QStringList &command, QString *error) const
{
    QStringList args = command;
    QString program = args.takeFirst();
    if (::geteuid() == 0 && program != QLatin1String("chown")) {
        args.prepend(program);
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("postgres"));
        args.prepend(QStringLiteral("-u"));
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("%1 failed: %2")
                         .arg(command.first(), QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

bool PrivatePgServer::start()
{
    return run({ m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                   m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                   m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"),
                   QStringLiteral("-o"),
                   QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off")
                       .arg(m_port)
                       .arg(m_dir.path()),
                   QStringLiteral("start") },
        &m_error);
}

QString PrivatePgServer::dataDir() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

bool PrivatePgServer::signalAll(int signal, pid_t *postmasterOut)
{
    QFile pidFile(m_dir.filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("no postmaster.pid: the server is not running");
        return false;
    }
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
    if (postmaster <= 0) {
        m_error = QStringLiteral("postmaster.pid names no process");
        return false;
    }
    // The postmaster's own processes, found by their parent's id.
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces, so read after the last ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && pid_t(fields.at(1).toInt()) == postmaster)
            children.append(pid);
    }
    if (::kill(postmaster, signal) != 0) {
        m_error = QStringLiteral("cannot signal the postmaster %1").arg(postmaster);
        return false;
    }
    for (const pid_t child : std::as_const(children))
        ::kill(child, signal);
    if (postmasterOut)
        *postmasterOut = postmaster;
    return true;
}

bool PrivatePgServer::kill()
{
    pid_t postmaster = 0;
    if (!signalAll(SIGKILL, &postmaster))
        return false;
    // Gone once its process is reaped by the system.
    for (int i = 0; i < 100 && ::kill(postmaster, 0) == 0; ++i)
        ::usleep(50000);
    return true;
}

bool PrivatePgServer::freeze()
{
    return signalAll(SIGSTOP);
}

bool PrivatePgServer::thaw()
{
    return signalAll(SIGCONT);
}

bool PrivatePgServer::stop(const QString &mode)
{
    return run({ m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                   m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"), mode,
                   QStringLiteral("-w"), QStringLiteral("stop") },
        &m_error);
}

InstallSettings PrivatePgServer::settings(const QString &programDir, const QString &database) const
{
    InstallSettings s;
    s.programDir = programDir;
    s.backend = InstallSettings::Backend::Postgres;
    s.host = QStringLiteral("127.0.0.1");
    s.port = m_port;
    s.database = database;
    s.login = QStringLiteral("postgres");
    s.password = m_password;
    return s;
}

bool PrivatePgServer::exec(const QString &database, const QString &sql, QString *error) const
{
    static std::atomic<int> counter { 0 };
    const QString name = QStringLiteral("hs_private_pg_%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("postgres"));
        db.setPassword(m_password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace hs::test
