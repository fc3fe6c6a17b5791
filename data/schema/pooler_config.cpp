#include "data/schema/pooler_config.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace hs {

namespace {

// A value of pgbouncer.ini's connection strings, in libpq's quoting.
QString connValue(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A name or secret in the user list, between double quotes (doubled inside).
QString listValue(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isPlainName(const QString &name)
{
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-'))
            return false;
    }
    return !name.isEmpty();
}

bool writeFile(const QString &path, const QByteArray &text, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(text);
    if (!f.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace

bool writePoolerConfig(const InstallSettings &settings, const DatabaseLogin &pooler,
    const PoolerConfig &config, QString *error)
{
    // The database name is a key of the ini file: only plain names.
    if (!isPlainName(settings.database)) {
        *error = QStringLiteral("the database name \"%1\" cannot be pooled (letters, digits, _ "
                                "and - only)")
                     .arg(settings.database);
        return false;
    }
    if (config.listenPort <= 0 || config.listenPort > 65535) {
        *error = QStringLiteral("bad pooler port %1").arg(config.listenPort);
        return false;
    }
    const QDir folder(config.folder);
    if (!folder.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("cannot create %1").arg(config.folder);
        return false;
    }
    const QString userList = folder.absoluteFilePath(QStringLiteral("userlist.txt"));
    const QString host = settings.host.isEmpty() ? QStringLiteral("127.0.0.1") : settings.host;
    QString ini;
    ini += QStringLiteral("; Written by hengsu-admin pooler. Desks join with\n"
                          ";   hengsu-admin init --join --host <this machine> --port %1\n")
               .arg(config.listenPort);
    ini += QStringLiteral("[databases]\n");
    ini += QStringLiteral("%1 = host=%2 port=%3 dbname=%4 auth_user=%5\n\n")
               .arg(settings.database, connValue(host))
               .arg(settings.port)
               .arg(connValue(settings.database), connValue(pooler.login));
    ini += QStringLiteral("[pgbouncer]\n");
    ini += QStringLiteral("listen_addr = %1\n").arg(config.listenAddress);
    ini += QStringLiteral("listen_port = %1\n").arg(config.listenPort);
    ini += QStringLiteral("unix_socket_dir =\n");
    // Each transaction of a desk borrows a server connection and gives it back.
    ini += QStringLiteral("pool_mode = transaction\n");
    ini += QStringLiteral("auth_type = scram-sha-256\n");
    ini += QStringLiteral("auth_file = %1\n").arg(userList);
    ini += QStringLiteral("auth_query = SELECT login, secret FROM hs_pool.login_secret($1)\n");
    ini += QStringLiteral("max_client_conn = %1\n").arg(config.maxDesks);
    ini += QStringLiteral("default_pool_size = %1\n").arg(config.serverConnections);
    ini += QStringLiteral("reserve_pool_size = 5\n");
    // libpq of some clients sends extra_float_digits; the server's own default is
    // right. Desks send their lock, statement and idle timeouts as "options",
    // which the pooler cannot pass on: through it the same timeouts come from
    // the clinic logins' own settings on the server.
    ini += QStringLiteral("ignore_startup_parameters = extra_float_digits,options\n");
    // A server that went away (a standby promoted meanwhile) is tried again soon.
    ini += QStringLiteral("server_login_retry = 1\n");
    ini += QStringLiteral("logfile = %1\n").arg(folder.absoluteFilePath(QStringLiteral("pgbouncer.log")));
    ini += QStringLiteral("pidfile = %1\n").arg(folder.absoluteFilePath(QStringLiteral("pgbouncer.pid")));
    if (!writeFile(folder.absoluteFilePath(QStringLiteral("pgbouncer.ini")), ini.toUtf8(), error))
        return false;
    return writeFile(userList,
        (listValue(pooler.login) + QLatin1Char(' ') + listValue(pooler.password) + QLatin1Char('\n'))
            .toUtf8(),
        error);
}

} // namespace hs
