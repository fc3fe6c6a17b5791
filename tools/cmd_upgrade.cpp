// hengsu-admin upgrade: brings the tables of an installation to this program's schema.

#include "tools/admin_command.h"

#include "data/schema/installation.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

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
    p.addOption({ QStringLiteral("dir"),
        QStringLiteral("Program folder (default: the current folder)."), QStringLiteral("PATH") });
    if (!p.parse(QStringList { QStringLiteral("hengsu-admin upgrade") } + args)) {
        err(QStringLiteral("upgrade: ") + p.errorText());
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        out(p.helpText());
        return 0;
    }
    const QString dir = QFileInfo(
        p.isSet(QStringLiteral("dir")) ? p.value(QStringLiteral("dir")) : QDir::currentPath())
                            .absoluteFilePath();
    hs::InstallSettings s;
    QString error;
    QStringList report;
    const bool ok = hs::loadInstallationSettings(dir, &s, &error)
        && hs::upgradeInstallation(s, &report, &error);
    for (const QString &line : report)
        out(line);
    if (!ok) {
        err(QStringLiteral("upgrade: ") + error);
        return 1;
    }
    return 0;
}

} // namespace

HS_ADMIN_COMMAND(
    "upgrade", "bring an installation's tables to this program's schema version", runUpgrade)
