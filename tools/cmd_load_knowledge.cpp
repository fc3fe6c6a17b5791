// hengsu-admin load-knowledge: refills the knowledge tables of an installation.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/schema/knowledge_import.h"

namespace {

using hs::admin::err;
using hs::admin::out;

int runLoadKnowledge(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Replaces the knowledge tables of an installation with the rows of the knowledge files "
        "(<place>.<table>.tsv), ciphered with the installation's own key. A key that does not "
        "match the clinic data is refused before anything is written."));
    p.addHelpOption();
    p.addOptions({
        hs::admin::programDirOption(),
        { QStringLiteral("knowledge"),
            QStringLiteral("Knowledge data folder (default: beside the program, else "
                           "$HENGSU_SOURCE_DIR/knowledge)."),
            QStringLiteral("DIR") },
        { QStringLiteral("place"),
            QStringLiteral("Fill only this place (ai_tcm, loc or tcm); may be repeated."),
            QStringLiteral("PLACE") },
    });
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("load-knowledge"), args))
        return *done;
    hs::KnowledgeImportOptions o;
    o.dir = p.isSet(QStringLiteral("knowledge")) ? p.value(QStringLiteral("knowledge"))
                                                 : hs::defaultKnowledgeDir();
    if (o.dir.isEmpty()) {
        err(QStringLiteral("load-knowledge: no knowledge folder found beside the program; name "
                           "one with --knowledge DIR"));
        return 1;
    }
    if (p.isSet(QStringLiteral("place"))) {
        o.places = p.values(QStringLiteral("place"));
        for (const QString &place : o.places) {
            if (place != QLatin1String("ai_tcm") && place != QLatin1String("loc")
                && place != QLatin1String("tcm")) {
                err(QStringLiteral("load-knowledge: --place is ai_tcm, loc or tcm"));
                return 2;
            }
        }
    }

    hs::InstallSettings s;
    if (!hs::admin::loadInstallation(p, QStringLiteral("load-knowledge"), &s))
        return 1;
    const hs::KnowledgeImportResult r = hs::importKnowledge(s, o);
    for (const QString &note : r.notes)
        out(QStringLiteral("note: ") + note);
    if (!r.ok) {
        err(QStringLiteral("load-knowledge: ") + r.error);
        return 1;
    }
    for (const auto &t : r.tables)
        out(QStringLiteral("%1.%2  %3 rows").arg(t.place, t.table).arg(t.rows));
    out(QStringLiteral("Loaded %1 rows into %2 tables.").arg(r.totalRows()).arg(r.tables.size()));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND(
    "load-knowledge", "reload the knowledge data into an installation", runLoadKnowledge)
