// hengsu-admin stats: one line per table with its row count.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/schema/installation.h"

namespace {

using hs::admin::err;
using hs::admin::out;

int runStats(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Prints every table of the installation, one per line: place.table and its row count."));
    p.addHelpOption();
    p.addOption(hs::admin::programDirOption());
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("stats"), args))
        return *done;
    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("stats"), &s))
        return 1;
    QString error;
    QList<hs::TableCount> counts;
    if (!hs::countInstallationRows(s, &counts, &error)) {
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
