// hengsu-admin pooler: sets PgBouncer up in front of the central database.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/schema/central_access.h"
#include "data/schema/pooler_config.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

using hs::admin::err;
using hs::admin::out;

int runPooler(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Sets a connection pooler (PgBouncer, transaction pooling) up in front of the central "
        "database of the administrator's installation: the pooler's login and its login lookup "
        "on the server, and FOLDER/pgbouncer.ini with FOLDER/userlist.txt (owner-only). Start "
        "it with: pgbouncer -d FOLDER/pgbouncer.ini (as the user that owns FOLDER). Desks then "
        "join through it: hengsu-admin init --join --host POOLER --port PORT. Run again to give "
        "the pooler a new password (restart the pooler afterwards)."));
    p.addHelpOption();
    p.addOptions({
        hs::admin::programDirOption(),
        { QStringLiteral("port"), QStringLiteral("Port the pooler listens on (the desks' port)."),
            QStringLiteral("PORT") },
        { QStringLiteral("listen"),
            QStringLiteral("Address the pooler listens on (default 127.0.0.1; * for every one)."),
            QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1") },
        { QStringLiteral("out"),
            QStringLiteral("Folder for the pooler's files (default <dir>/pooler)."),
            QStringLiteral("FOLDER") },
        { QStringLiteral("server-connections"),
            QStringLiteral("Server connections per clinic login (default 20)."),
            QStringLiteral("N"), QStringLiteral("20") },
    });
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("pooler"), args))
        return *done;
    hs::PoolerConfig config;
    bool ok = false;
    config.listenPort = p.value(QStringLiteral("port")).toInt(&ok);
    if (!ok || config.listenPort <= 0 || config.listenPort > 65535) {
        err(QStringLiteral("pooler: --port must be a port number"));
        return 2;
    }
    config.serverConnections = p.value(QStringLiteral("server-connections")).toInt(&ok);
    if (!ok || config.serverConnections <= 0) {
        err(QStringLiteral("pooler: --server-connections must be a positive number"));
        return 2;
    }
    config.listenAddress = p.value(QStringLiteral("listen"));
    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("pooler"), &s))
        return 1;
    if (s.backend != hs::InstallSettings::Backend::Postgres) {
        err(QStringLiteral("pooler: the installation uses the embedded database; a pooler "
                           "serves the central database only"));
        return 1;
    }
    config.folder = p.isSet(QStringLiteral("out"))
        ? QDir(p.value(QStringLiteral("out"))).absolutePath()
        : QDir(hs::admin::programDir(p)).absoluteFilePath(QStringLiteral("pooler"));
    QString error;
    hs::DatabaseLogin pooler;
    if (!hs::issuePoolerLogin(s, &pooler, &error)
        || !hs::writePoolerConfig(s, pooler, config, &error)) {
        err(QStringLiteral("pooler: ") + error);
        return 1;
    }
    out(QStringLiteral("Pooler set up in %1 (listening on %2:%3, login %4).")
            .arg(config.folder, config.listenAddress)
            .arg(config.listenPort)
            .arg(pooler.login));
    out(QStringLiteral("Start it with: pgbouncer -d %1").arg(QDir(config.folder).absoluteFilePath(
        QStringLiteral("pgbouncer.ini"))));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("pooler", "Set a connection pooler up in front of the central database", runPooler)
