// hengsu-admin restore: puts a backup of this installation back in place.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/backup/install_restore.h"

#include <QDir>
#include <QFileInfo>

namespace {

using hs::admin::err;
using hs::admin::out;

int runRestore(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Restores a backup made by hengsu-admin backup (or by the program) into this "
        "installation. Refused while hengsu runs on it, and for a damaged backup or one of "
        "another installation. The current database files are moved to "
        "db/before-restore-<date>-<time>/ first."));
    p.addHelpOption();
    p.addOption(hs::admin::programDirOption());
    p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the backup file (.zip)"));
    if (const auto done = hs::admin::parseArguments(
            p, QStringLiteral("restore"), args, hs::admin::Positional::Own))
        return *done;
    if (p.positionalArguments().size() != 1) {
        err(QStringLiteral("restore: name one backup file (see hengsu-admin restore --help)"));
        return 2;
    }
    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("restore"), &s))
        return 1;
    const QString file = QFileInfo(p.positionalArguments().first()).absoluteFilePath();
    const hs::RestoreResult r = hs::restoreInstallation(s, file, {});
    if (!r.ok) {
        err(QStringLiteral("restore: refused: ") + r.error);
        err(QStringLiteral("restore: nothing was changed"));
        return 1;
    }
    out(QStringLiteral("restored the backup of %1 from %2")
            .arg(r.manifest.created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                QDir::toNativeSeparators(file)));
    out(QStringLiteral("%1 visits, %2 rows in %3 files")
            .arg(r.manifest.visits())
            .arg(r.manifest.rows())
            .arg(r.manifest.files.size()));
    out(QStringLiteral("the files before the restore are in %1")
            .arg(QDir::toNativeSeparators(r.asideDir)));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("restore", "put a backup of an installation back in place", runRestore)
