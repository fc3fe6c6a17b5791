// hengsu-admin standby: sets a standby of the central server up.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/schema/standby.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

using hs::admin::err;
using hs::admin::out;

int runStandby(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Sets a standby of the central server up on this machine, by PostgreSQL's streaming "
        "replication with synchronous commit (a visit reported saved is on both servers): copies "
        "the primary of the administrator's installation into FOLDER with pg_basebackup, starts "
        "the standby on PORT and makes the primary wait for it on every commit. Desks then list "
        "both servers: hengsu-admin init --join ... --standby-host HOST --standby-port PORT. "
        "The primary's pg_hba.conf must let the login <database>_replica in for replication "
        "from this machine."));
    p.addHelpOption();
    p.addOptions({
        hs::admin::programDirOption(),
        { QStringLiteral("data"), QStringLiteral("The standby's data folder (new or empty)."),
            QStringLiteral("FOLDER") },
        { QStringLiteral("port"), QStringLiteral("Port the standby listens on."),
            QStringLiteral("PORT") },
        { QStringLiteral("name"),
            QStringLiteral("The standby's name on the primary (default hengsu_standby)."),
            QStringLiteral("NAME"), QStringLiteral("hengsu_standby") },
    });
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("standby"), args))
        return *done;
    hs::StandbyOptions options;
    bool ok = false;
    options.port = p.value(QStringLiteral("port")).toInt(&ok);
    if (!ok || options.port <= 0 || options.port > 65535) {
        err(QStringLiteral("standby: --port must be a port number"));
        return 2;
    }
    if (p.value(QStringLiteral("data")).isEmpty()) {
        err(QStringLiteral("standby: --data is required"));
        return 2;
    }
    options.dataDir = QDir(p.value(QStringLiteral("data"))).absolutePath();
    options.name = p.value(QStringLiteral("name"));
    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("standby"), &s))
        return 1;
    if (s.backend != hs::InstallSettings::Backend::Postgres) {
        err(QStringLiteral("standby: the installation uses the embedded database; a standby "
                           "serves the central database only"));
        return 1;
    }
    QString error;
    if (!hs::setUpStandby(s, options, &error)) {
        err(QStringLiteral("standby: ") + error);
        return 1;
    }
    out(QStringLiteral("Standby %1 streams synchronously from %2:%3 into %4 (port %5).")
            .arg(options.name, s.host)
            .arg(s.port)
            .arg(options.dataDir)
            .arg(options.port));
    out(QStringLiteral("When the primary dies: %1/pg_ctl promote -D %2")
            .arg(hs::postgresBinDir(), options.dataDir));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("standby", "Set a standby of the central server up (streaming replication)",
    runStandby)
