// hengsu-admin archive: moves a finished year's visits into its archive.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/schema/visit_archive.h"

namespace {

using hs::admin::err;
using hs::admin::out;

int runArchive(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Moves the visits of a finished year from the live visit table into the archive "
        "tcm_<year>, clinic by clinic in batches, each batch copied, checked by count and "
        "checksum and removed in one transaction; creates next year's archive in advance. "
        "Safe to run again, also after an interrupted run."));
    p.addHelpOption();
    p.addOption(hs::admin::programDirOption());
    const QCommandLineOption yearOption(QStringLiteral("year"),
        QStringLiteral("the year to archive (four digits)"), QStringLiteral("year"));
    p.addOption(yearOption);
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("archive"), args))
        return *done;
    bool ok = false;
    const int year = p.value(yearOption).toInt(&ok);
    if (!p.isSet(yearOption) || !ok) {
        err(QStringLiteral("archive: --year needs a four-digit year"));
        return 2;
    }
    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("archive"), &s))
        return 1;
    hs::ArchiveOptions options;
    options.year = year;
    const hs::ArchiveResult r = hs::archiveVisitYear(s, options);
    for (const QString &line : r.report)
        out(line);
    if (!r.ok) {
        err(QStringLiteral("archive: ") + r.error);
        if (r.moved > 0)
            err(QStringLiteral("archive: %1 visits were moved before that; run the command "
                               "again to move the rest")
                    .arg(r.moved));
        return 1;
    }
    out(QStringLiteral("%1 visits moved in %2 batches").arg(r.moved).arg(r.batches));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("archive", "move a finished year's visits into its archive tcm_<year>", runArchive)
