// The consultation's two interactive paths:
//   BM_SymptomSearchKeystroke  one keystroke in the symptom search over an alias
//                              list of 20,000 entries (the demo list repeated
//                              with changed names and pinyin),
//   BM_ChipChangeToResults     an option toggled on or off until the result pane
//                              has run the diagnosis and drawn (grab) itself, on the
//                              demo knowledge in a fresh installation.
#include "app/core/app_env.h"
#include "app/core/loader_knowledge_loads.h"
#include "patients/patient_service.h"
#include "app/ui/main_win_frm.h"
#include "consult/core/sym_search.h"
#include "consult/ui/ai_main_frm.h"
#include "consult/ui/consult_attach.h"
#include "consult/ui/sel_sym_fra.h"
#include "consult/ui/syn_frm.h"
#include "data/db/dmserver.h"
#include "data/schema/knowledge_import.h"
#include "data/schema/provision.h"
#include "data/text/cipher.h"
#include "data/text/clock.h"
#include "tests/app/app_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using namespace hs;

struct Installation
{
    QTemporaryDir dir;
    InstallSettings settings;
    test::RecordingSink sink;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    test::RecordingLauncher launcher;
    test::ScriptedQuestionBox question;
    std::unique_ptr<TDMServer> db;
    std::unique_ptr<Cipher> cipher;
    std::unique_ptr<LoaderKnowledgeLoads> loads;
    AppEnv env;
    std::unique_ptr<TMainWinFrm> mw;
    ConsultationParts *parts = nullptr;
    bool ok = false;
};

// Made at the first benchmark and ended by main while the application object
// (which its windows need) still exists; its temporary folder goes with it.
std::unique_ptr<Installation> inst;

Installation &installation()
{
    if (inst)
        return *inst;
    inst = std::make_unique<Installation>();
    Installation &i = *inst;
    i.settings.programDir = i.dir.path();
    ProvisionOptions options;
    options.knowledgeDir = QStringLiteral(HS_SOURCE_DIR "/knowledge");
    const ProvisionResult r = provisionInstallation(i.settings, options);
    if (!r.ok) {
        std::fprintf(stderr, "bench_consult: %s\n", qPrintable(r.error));
        return i;
    }
    i.settings = r.settings;
    i.db = std::make_unique<TDMServer>(i.settings, &i.sink);
    i.cipher = std::make_unique<Cipher>(i.settings.keyText);
    i.loads = std::make_unique<LoaderKnowledgeLoads>(*i.db, *i.cipher);
    i.env.db = i.db.get();
    i.env.cipher = i.cipher.get();
    i.env.sink = &i.sink;
    i.env.clock = &i.clock;
    i.env.launcher = &i.launcher;
    i.env.question = &i.question;
    i.env.loads = i.loads.get();
    i.env.programDir = i.dir.path();
    i.mw = std::make_unique<TMainWinFrm>(i.env);
    i.parts = AttachConsultation(*i.mw);
    i.mw->SetSignIn({QStringLiteral("1"), QStringLiteral("仁和堂"), QStringLiteral("3"), QStringLiteral("李医生")});
    i.mw->resize(1600, 900);
    i.mw->show();
    QElapsedTimer t;
    t.start();
    while ((i.mw->session().DiseaseStuc.MaxId() == 0 || i.mw->session().LstAliases.empty()) && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    i.ok = i.mw->session().DiseaseStuc.MaxId() > 0;
    return i;
}

void BM_SymptomSearchKeystroke(benchmark::State &state)
{
    Installation &inst = installation();
    TAlieaseList list;
    const TAlieaseList &demo = inst.mw->session().LstAliases;
    for (int copy = 0; list.size() < 20000; ++copy) {
        for (const TAliease &a : demo) {
            if (list.size() >= 20000)
                break;
            TAliease e = a;
            if (copy > 0) {
                e.name += std::to_string(copy);
                e.pinyin += "Q" + std::to_string(copy);
            }
            list.push_back(std::move(e));
        }
    }
    // Typing "胃脘胀" letter by letter in pinyin: each keystroke one search.
    const std::string keys[] = {"W", "WW", "WWZ", "WWZT", "ZZZQ"};
    size_t k = 0;
    size_t hits = 0;
    for (auto _ : state) {
        const std::vector<int> found
            = consult::SearchSymptoms(list, keys[k++ % std::size(keys)], 0, QStringLiteral("1"));
        hits += found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["entries"] = static_cast<double>(list.size());
    state.counters["hits/keystroke"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SymptomSearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_ChipChangeToResults(benchmark::State &state)
{
    Installation &inst = installation();
    if (!inst.ok) {
        state.SkipWithError("the demo installation did not load");
        return;
    }
    TAiMainFrm *ai = inst.parts->ai;
    PatTileData pat;
    pat.PatId = 1;
    pat.Name = QStringLiteral("张三");
    pat.Gender = QStringLiteral("男");
    pat.Age = QStringLiteral("45");
    inst.mw->ShowPatient(pat, QString());
    ai->ClearSym();
    for (const char *id : {"139", "149", "127", "95"})
        ai->AddSelSym(QStringLiteral("0"), QString::fromUtf8(id));
    ai->AddSelSym(QStringLiteral("5"), QStringLiteral("455"));
    ai->AddSelSym(QStringLiteral("6"), QStringLiteral("501"));
    ai->lblAIClick(ai->ArrSelSym[0]); // main symptom: the herb groups run too
    TSelSymFra option;
    option.sym.id = QStringLiteral("157");
    option.sym.classId = QStringLiteral("0");
    option.sym.gender = QStringLiteral("3");
    option.sym.name = QStringLiteral("泛酸");
    int shown = 0;
    for (auto _ : state) {
        ai->AddSelSym_1(&option); // toggles: one run per iteration
        QPixmap drawn = inst.parts->syn->grab();
        benchmark::DoNotOptimize(drawn);
        shown += inst.parts->syn->shownSyndromes();
    }
    state.counters["candidates"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
    state.counters["groups"] = inst.parts->syn->shownGroups();
}
BENCHMARK(BM_ChipChangeToResults)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    inst.reset();
    return 0;
}
