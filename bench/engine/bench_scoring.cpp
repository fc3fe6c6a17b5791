// Scoring one consultation of 12 symptoms (plus the sex and age codes) against
// generated syndrome tables: the compiled engine and the plain reference scorer
// in the same run. Counters give the memory the loaded table takes.
#include "engine/scoring.h"
#include "engine/synthetic_syndromes.h"
#include "tests/engine/reference_scoring.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

using namespace hs;

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

struct Fixture
{
    std::vector<TDisease> rows;
    DiseaseTable table;
    std::vector<synthetic::Consultation> consultations;
    long rssDelta = 0;
};

const Fixture &fixture(int syndromes)
{
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto &slot = cache[syndromes];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        synthetic::SyndromeOptions options;
        options.syndromes = syndromes;
        options.vocabulary = syndromes >= 50000 ? 6000 : 3000;
        options.seed = 42;
        slot->rows = synthetic::GenerateSyndromes(options);
        const long before = residentBytes();
        slot->table.assign(slot->rows);
        slot->rssDelta = residentBytes() - before;
        std::mt19937_64 rng(7);
        synthetic::ConsultationOptions c;
        c.symptoms = 12;
        c.vocabulary = options.vocabulary;
        c.mainRate = 0.2;
        for (int i = 0; i < 64; ++i)
            slot->consultations.push_back(synthetic::GenerateConsultation(slot->rows, c, rng));
    }
    return *slot;
}

std::string departments(const synthetic::Consultation &c)
{
    return c.male ? "16,7,10,13,6,5,4,14,15,17,18,12,11,9,2,1,19,21,20,8,33,34,35,36,37,38,39,"
                    "40,41,42"
                  : "16,7,10,13,6,5,4,3,14,17,18,12,11,9,2,1,19,21,20,8,33,34,35,36,37,38,39,40,"
                    "41,42";
}

void BM_EngineScoring(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)));
    std::vector<std::string> deps;
    for (const auto &c : f.consultations)
        deps.push_back(departments(c));
    TIllList list;
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state) {
        const auto &c = f.consultations[i % f.consultations.size()];
        auto error
            = GetIllBySymLst(f.table, c.codes, 4, 20, 1, list, deps[i % deps.size()], c.mainId);
        benchmark::DoNotOptimize(error);
        found += list.size();
        ++i;
    }
    state.counters["candidates"]
        = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    state.counters["table_bytes"] = static_cast<double>(f.table.memoryBytes());
    state.counters["compiled_bytes"] = static_cast<double>(f.table.compiledBytes());
    state.counters["rss_delta_bytes"] = static_cast<double>(f.rssDelta);
}

void BM_ReferenceScoring(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)));
    TIllList list;
    size_t i = 0;
    for (auto _ : state) {
        const auto &c = f.consultations[i % f.consultations.size()];
        auto error
            = reference::GetIllBySymLst(f.rows, c.codes, 4, 20, 1, list, departments(c), c.mainId);
        benchmark::DoNotOptimize(error);
        ++i;
    }
}

void BM_CompileTable(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DiseaseTable table;
        table.assign(f.rows);
        benchmark::DoNotOptimize(table.MaxId());
    }
}

BENCHMARK(BM_EngineScoring)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceScoring)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileTable)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
