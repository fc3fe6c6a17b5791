#pragma once

#include <QString>
#include <QStringList>

namespace hs {

struct KnowledgeGenerateOptions
{
    int syndromes = 1000; // rows of ai_tcm.syn
    int aliases = 5000; // rows of loc.aliases (symptom names and synonyms)
    quint32 seed = 1; // the same seed writes the same files
    QString outDir;
    bool overwrite = false;
};

// Writes a synthetic knowledge set in the format of the knowledge files:
// ai_tcm.syn.tsv with well-formed scoring rules over symptom ids that
// loc.aliases.tsv names. Meant for benchmarks of any size; *written lists the
// files.
bool generateKnowledge(
    const KnowledgeGenerateOptions &options, QStringList *written, QString *error);

} // namespace hs
