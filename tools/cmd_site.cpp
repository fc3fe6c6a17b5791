// hengsu-admin site: writes the offline knowledge site of an installation.

#include "tools/admin_command.h"
#include "tools/admin_options.h"
#include "tools/knowledge_site.h"

#include "data/schema/knowledge_import.h"

#include <QDir>

namespace {

using hs::admin::err;
using hs::admin::out;

int runSite(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Writes the knowledge pages (syn/ID.html, herb/ID.html, pre/ID.html, help_ai.html) "
        "from the knowledge folder into <program>/site, or into --out. For an installation "
        "without a site address the folder's file:// address becomes its site base."));
    p.addHelpOption();
    p.addOption(hs::admin::programDirOption());
    p.addOption({QStringLiteral("knowledge"),
                 QStringLiteral("Knowledge folder (default: the one beside the program)."),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("out"), QStringLiteral("Write the pages here instead."),
                 QStringLiteral("DIR")});
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("site"), args))
        return *done;
    const QString knowledge = p.isSet(QStringLiteral("knowledge")) ? p.value(QStringLiteral("knowledge"))
                                                                  : hs::defaultKnowledgeDir();
    if (knowledge.isEmpty()) {
        err(QStringLiteral("site: no knowledge folder found beside the program; name one with --knowledge DIR"));
        return 1;
    }
    hs::InstallSettings s;
    const bool intoInstallation = !p.isSet(QStringLiteral("out"));
    if (intoInstallation && !hs::admin::loadInstallation(p, QStringLiteral("site"), &s))
        return 1;
    const QString dir = intoInstallation ? hs::site::InstallationSiteDir(s)
                                         : QDir(p.value(QStringLiteral("out"))).absolutePath();
    QString error;
    hs::site::SiteReport report;
    if (!hs::site::WriteKnowledgeSite(knowledge, dir, &report, &error)) {
        err(QStringLiteral("site: ") + error);
        return 1;
    }
    out(QStringLiteral("Knowledge site in %1: %2 syndromes, %3 formulas, %4 herbs.")
            .arg(QDir::toNativeSeparators(dir))
            .arg(report.syndromes)
            .arg(report.formulas)
            .arg(report.herbs));
    if (intoInstallation && s.siteBase.isEmpty()) {
        s.siteBase = hs::site::SiteBaseOf(dir);
        if (!s.save(&error)) {
            err(QStringLiteral("site: ") + error);
            return 1;
        }
        out(QStringLiteral("Site base set to %1").arg(s.siteBase));
    }
    return 0;
}

} // namespace

HS_ADMIN_COMMAND("site", "write the offline knowledge pages of an installation", runSite)
