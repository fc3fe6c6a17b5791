// hengsu-admin upgrade: brings the tables of an installation to this program's schema.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/schema/installation.h"

namespace {

using hs::admin::err;
using hs::admin::out;

int runUpgrade(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Applies the newer schema versions this program knows to every place of the "
                       "installation, in order, each version in its own transaction."));
    p.addHelpOption();
    p.addOption(hs::admin::programDirOption());
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("upgrade"), args))
        return *done;
    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("upgrade"), &s))
        return 1;
    QString error;
    QStringList report;
    const bool ok = hs::upgradeInstallation(s, &report, &error);
    for (const QString &line : report)
        out(line);
    if (!ok) {
        err(QStringLiteral("upgrade: ") + error);
        // A clinic's desk signs in with a login that may change only its rows.
        if (s.backend == hs::InstallSettings::Backend::Postgres
            && error.contains(QLatin1String("(42501)")))
            err(QStringLiteral("upgrade: the login %1 may not change the database; run upgrade "
                               "with the administrator's installation (the one made by init "
                               "without --join)")
                    .arg(s.login));
        return 1;
    }
    return 0;
}

} // namespace

HS_ADMIN_COMMAND(
    "upgrade", "bring an installation's tables to this program's schema version", runUpgrade)
