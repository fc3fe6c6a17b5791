// hengsu-admin export / import: one clinic between the central server and a
// standalone embedded installation.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/backup/clinic_transfer.h"
#include "data/schema/installation.h"
#include "data/schema/knowledge_import.h"

#include <QDir>
#include <QFileInfo>

namespace {

using hs::admin::err;
using hs::admin::out;

QCommandLineOption shopOption()
{
    return { QStringLiteral("shop"), QStringLiteral("The clinic id."), QStringLiteral("ID") };
}

bool readShop(const QCommandLineParser &p, const QString &command, int *shop)
{
    bool ok = false;
    *shop = p.value(QStringLiteral("shop")).toInt(&ok);
    if (!ok || *shop <= 0) {
        err(command + QStringLiteral(": --shop needs a clinic id (a whole number above 0)"));
        return false;
    }
    return true;
}

int report(const QString &command, const hs::TransferResult &r)
{
    if (!r.ok) {
        err(command + QStringLiteral(": ") + r.error);
        return 1;
    }
    qint64 rows = 0;
    for (const hs::TableRows &t : r.copied) {
        out(QStringLiteral("%1 %2").arg(t.table, -20).arg(t.rows));
        rows += t.rows;
    }
    out(QStringLiteral("%1 rows, %2 visits copied and checked").arg(rows).arg(r.visits));
    return 0;
}

int runExport(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Writes one clinic's rows (clinic, staff, patients, visits of every year, catalogue, "
        "treatment prices, picture) from the central server into a new standalone embedded "
        "installation in --to DIR, with the central installation's key. Counts are checked "
        "against the server afterwards. Run it with the administrator's installation."));
    p.addHelpOption();
    p.addOption(hs::admin::programDirOption());
    p.addOption(shopOption());
    const QCommandLineOption toOption(
        QStringLiteral("to"), QStringLiteral("Program folder of the new installation."), QStringLiteral("DIR"));
    p.addOption(toOption);
    const QCommandLineOption knowledgeOption(QStringLiteral("knowledge"),
        QStringLiteral("Knowledge folder for the new installation (default: beside the program)."),
        QStringLiteral("DIR"));
    p.addOption(knowledgeOption);
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("export"), args))
        return *done;
    int shop = 0;
    if (!readShop(p, QStringLiteral("export"), &shop))
        return 2;
    if (!p.isSet(toOption)) {
        err(QStringLiteral("export: --to DIR names the folder of the new installation"));
        return 2;
    }
    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("export"), &s))
        return 1;
    const QString knowledge
        = p.isSet(knowledgeOption) ? p.value(knowledgeOption) : hs::defaultKnowledgeDir();
    hs::TransferOptions o;
    o.shopId = shop;
    o.progress = [](const QString &line) { out(QStringLiteral("export: ") + line); };
    return report(QStringLiteral("export"),
        hs::exportClinic(s, QFileInfo(p.value(toOption)).absoluteFilePath(), knowledge, o));
}

int runImport(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Moves an embedded installation's clinic (--from DIR) into the central server under its "
        "clinic id, in one transaction. Refused when the server has any row of that clinic, or "
        "one of its staff or patient ids or outpatient numbers is taken, or the installation's "
        "key differs. Counts and a checksum of the visits are checked before the commit. Run it "
        "with the administrator's installation."));
    p.addHelpOption();
    p.addOption(hs::admin::programDirOption());
    p.addOption(shopOption());
    const QCommandLineOption fromOption(QStringLiteral("from"),
        QStringLiteral("Program folder of the embedded installation."), QStringLiteral("DIR"));
    p.addOption(fromOption);
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("import"), args))
        return *done;
    int shop = 0;
    if (!readShop(p, QStringLiteral("import"), &shop))
        return 2;
    if (!p.isSet(fromOption)) {
        err(QStringLiteral("import: --from DIR names the embedded installation"));
        return 2;
    }
    hs::InstallSettings central;
    if (!hs::admin::loadInstallation(p, QStringLiteral("import"), &central))
        return 1;
    hs::InstallSettings embedded;
    QString error;
    if (!hs::loadInstallationSettings(
            QFileInfo(p.value(fromOption)).absoluteFilePath(), &embedded, &error)) {
        err(QStringLiteral("import: ") + error);
        return 1;
    }
    if (central.backend != hs::InstallSettings::Backend::Postgres
        || embedded.backend != hs::InstallSettings::Backend::Sqlite) {
        err(QStringLiteral("import: --dir must be the central server's administrator's "
                           "installation and --from an embedded one"));
        return 2;
    }
    // Its cipher texts are readable on the server only with the same key.
    if (embedded.keyText != central.keyText) {
        err(QStringLiteral("import: refused: the embedded installation has another key; its "
                           "stored phone numbers and passwords would not be readable"));
        return 1;
    }
    hs::TransferOptions o;
    o.shopId = shop;
    o.progress = [](const QString &line) { out(QStringLiteral("import: ") + line); };
    return report(QStringLiteral("import"), hs::transferClinic(embedded, central, o));
}

} // namespace

HS_ADMIN_COMMAND("export", "write one clinic from the central server into a new embedded installation", runExport)
HS_ADMIN_COMMAND("import", "move an embedded installation's clinic into the central server", runImport)
