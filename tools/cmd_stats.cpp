// hengsu-admin stats: one line per table with its row count.

#include "tools/admin_command.h"

#include "data/schema/installation.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

using hs::admin::err;
using hs::admin::out;

int runStats(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Prints every table of the installation, one per line: place.table and its row count."));
    p.addHelpOption();
    p.addOption({ QStringLiteral("dir"),
        QStringLiteral("Program folder (default: the current folder)."), QStringLiteral("PATH") });
    if (!p.parse(QStringList { QStringLiteral("hengsu-admin stats") } + args)) {
        err(QStringLiteral("stats: ") + p.errorText());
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
    QList<hs::TableCount> counts;
    if (!hs::loadInstallationSettings(dir, &s, &error)
        || !hs::countInstallationRows(s, &counts, &error)) {
        err(QStringLiteral("stats: ") + error);
        return 1;
    }
    int width = 0;
    for (const auto &c : counts)
        width = qMax(width, int(c.place.size() + 1 + c.table.size()));
    for (const auto &c : counts)
        out(QStringLiteral("%1 %2").arg(c.place + QLatin1Char('.') + c.table, -width).arg(c.rows));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("stats", "print every table of an installation with its row count", runStats)
