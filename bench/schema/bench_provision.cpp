// How long a new installation takes: hengsu-admin init --demo on the embedded
// database with the delivered knowledge set, and reloading knowledge sets of
// growing size into an installation.

#include "data/schema/knowledge_generator.h"
#include "data/schema/knowledge_import.h"
#include "data/schema/provision.h"
#include "tests/support/temp_program_dir.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString deliveredKnowledge()
{
    return QStringLiteral(HS_SOURCE_DIR "/knowledge");
}

void BM_InitDemoSqlite(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<hs::test::TempProgramDir>();
        hs::InstallSettings s;
        s.programDir = dir->path();
        hs::ProvisionOptions o;
        o.knowledgeDir = deliveredKnowledge();
        o.demo = true;
        state.ResumeTiming();
        const hs::ProvisionResult r = hs::provisionInstallation(s, o);
        if (!r.ok) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        rows = r.knowledge.totalRows();
        state.PauseTiming(); // removing the folder is not part of init
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["knowledge_rows"] = rows;
}
BENCHMARK(BM_InitDemoSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadGeneratedKnowledge(benchmark::State &state)
{
    hs::test::TempProgramDir dir;
    hs::InstallSettings s;
    s.programDir = dir.path();
    const hs::ProvisionResult r = hs::provisionInstallation(s, {});
    hs::KnowledgeGenerateOptions g;
    g.syndromes = int(state.range(0));
    g.aliases = int(state.range(0)) * 5;
    g.outDir = dir.filePath(QStringLiteral("generated"));
    QStringList written;
    QString error;
    if (!r.ok || !hs::generateKnowledge(g, &written, &error)) {
        state.SkipWithError((r.error + error).toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const hs::KnowledgeImportResult loaded = hs::importKnowledge(r.settings, { g.outDir });
        if (!loaded.ok) {
            state.SkipWithError(loaded.error.toStdString().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * (g.syndromes + g.aliases));
}
BENCHMARK(BM_LoadGeneratedKnowledge)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    hs::test::ensureCoreApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
