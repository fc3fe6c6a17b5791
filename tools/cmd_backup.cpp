// hengsu-admin backup: a checked, compressed copy of an installation's databases.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/backup/install_backup.h"

#include <QDir>

namespace {

using hs::admin::err;
using hs::admin::out;

int runBackup(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Copies every database file of the installation while hengsu may be running (each a "
        "consistent copy, checked by the database engine and by its row counts), compresses "
        "them into one owner-only file hengsu-<date>-<time>.zip with a manifest, and keeps a "
        "rotation (db/set.ini [BACKUP] Daily=7, Weekly=4, Monthly=12). The file counts only "
        "once it is complete and read back."));
    p.addHelpOption();
    p.addOption(hs::admin::programDirOption());
    const QCommandLineOption toOption(QStringLiteral("to"),
        QStringLiteral("Backup folder (default: backup/ beside the program), e.g. a second "
                       "disk or a mounted share."),
        QStringLiteral("DIR"));
    p.addOption(toOption);
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("backup"), args))
        return *done;
    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("backup"), &s))
        return 1;
    hs::BackupOptions options;
    options.toDir = p.value(toOption);
    options.progress = [](const QString &line) { out(QStringLiteral("backup: ") + line); };
    const hs::BackupResult r = hs::backupInstallation(s, options);
    if (!r.ok) {
        err(QStringLiteral("backup: ") + r.error);
        return 1;
    }
    out(QStringLiteral("backup written: %1").arg(QDir::toNativeSeparators(r.file)));
    out(QStringLiteral("%1 visits, %2 rows in %3 files; %4 bytes from %5 bytes of databases in "
                       "%6 ms")
            .arg(r.manifest.visits())
            .arg(r.manifest.rows())
            .arg(r.manifest.files.size())
            .arg(r.size)
            .arg(r.sourceBytes)
            .arg(r.milliseconds));
    for (const QString &removed : r.removed)
        out(QStringLiteral("removed by the rotation: %1").arg(QDir::toNativeSeparators(removed)));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("backup", "write a checked, compressed backup of an installation", runBackup)
