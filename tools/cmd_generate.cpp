// hengsu-admin generate: a synthetic knowledge set of any size, for benchmarks.

#include "tools/admin_command.h"
#include "tools/admin_options.h"

#include "data/schema/knowledge_generator.h"

#include <QCommandLineParser>

namespace {

using hs::admin::err;
using hs::admin::out;

bool readCount(const QCommandLineParser &p, const QString &name, int *value)
{
    bool ok = false;
    *value = p.value(name).toInt(&ok);
    if (!ok || *value < 0) {
        err(QStringLiteral("generate: --%1 must be a whole number of 0 or more").arg(name));
        return false;
    }
    return true;
}

int runGenerate(const QStringList &args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Writes a synthetic knowledge set in the knowledge file format: ai_tcm.syn.tsv with "
        "well-formed scoring rules and loc.aliases.tsv with the symptom names they use. "
        "load-knowledge --knowledge DIR loads it into an installation."));
    p.addHelpOption();
    p.addOptions({
        { QStringLiteral("dir"),
            QStringLiteral("Program folder (not used; accepted like every command)."),
            QStringLiteral("PATH") },
        { QStringLiteral("syndromes"), QStringLiteral("Number of syndromes (default 1000)."),
            QStringLiteral("N"), QStringLiteral("1000") },
        { QStringLiteral("aliases"), QStringLiteral("Number of symptom names (default 5000)."),
            QStringLiteral("M"), QStringLiteral("5000") },
        { QStringLiteral("seed"),
            QStringLiteral("Random seed; the same seed gives the same files."), QStringLiteral("S"),
            QStringLiteral("1") },
        { QStringLiteral("out"), QStringLiteral("Folder to write into."), QStringLiteral("DIR") },
        { QStringLiteral("force"), QStringLiteral("Overwrite files of an earlier run.") },
    });
    if (const auto done = hs::admin::parseArguments(p, QStringLiteral("generate"), args))
        return *done;
    hs::KnowledgeGenerateOptions o;
    if (!readCount(p, QStringLiteral("syndromes"), &o.syndromes)
        || !readCount(p, QStringLiteral("aliases"), &o.aliases))
        return 2;
    bool ok = false;
    o.seed = p.value(QStringLiteral("seed")).toUInt(&ok);
    if (!ok) {
        err(QStringLiteral("generate: --seed must be a whole number"));
        return 2;
    }
    if (!p.isSet(QStringLiteral("out"))) {
        err(QStringLiteral("generate: --out DIR is required"));
        return 2;
    }
    o.outDir = p.value(QStringLiteral("out"));
    o.overwrite = p.isSet(QStringLiteral("force"));
    QStringList written;
    QString error;
    if (!hs::generateKnowledge(o, &written, &error)) {
        err(QStringLiteral("generate: ") + error);
        return 1;
    }
    for (const QString &f : written)
        out(QStringLiteral("wrote %1").arg(f));
    return 0;
}

} // namespace

HS_ADMIN_COMMAND(
    "generate", "write a synthetic knowledge set of any size (benchmarks)", runGenerate)
