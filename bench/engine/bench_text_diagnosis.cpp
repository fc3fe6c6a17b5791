// `hengsu-admin diagnose --text` in process on a long case record: the delivered
// vocabulary and syndrome table, a record of 40,000 characters (a narrative first
// visit and its follow-ups, repeated), recognised and ranked as one text.
#include "engine/text_diagnosis.h"
#include "engine/text_recogniser.h"
#include "tests/knowledge/knowledge_tables.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <string>

namespace {

// A first visit and a follow-up as a clinic writes them, with negations, a
// temperature, traditional characters and tongue and pulse described in prose.
constexpr const char *kVisit
    = "患者男，46岁，因反复胃脘胀痛3年，加重1周就诊。3年前因饮食不节出现胃脘胀满疼痛，"
      "痛连两胁，嗳气频作，得矢气则舒，每因情志不畅而加重，曾服奥美拉唑等药，症状时轻时重。"
      "1周前与人争吵后胃脘胀痛加重，伴反酸烧心，口苦，纳差，大便不爽，2日一行，小便调。"
      "无恶寒发热，无呕血黑便，否认肝炎、结核病史。体温36.8℃。舌淡红，苔薄黄，脉弦。"
      "复诊：服药7剂，胃脘脹痛減輕，噯氣減少，仍口苦，夜寐欠安，多夢，舌紅苔薄黃，脈弦細數。"
      "三诊：诸症悉减，纳食增加，大便通畅，偶有胁肋隐痛，舌淡红苔薄白，左关弦，右关濡。";

std::string LongRecord(std::size_t characters)
{
    std::string text;
    std::size_t count = 0;
    const std::string visit(kVisit);
    std::size_t visitChars = 0;
    for (std::size_t i = 0; i < visit.size(); ++i)
        visitChars += (static_cast<unsigned char>(visit[i]) & 0xC0) != 0x80 ? 1 : 0;
    while (count < characters) {
        text += visit;
        count += visitChars;
    }
    return text;
}

void BM_DiagnoseLongRecord(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("HENGSU_SOURCE_DIR"))
        qputenv("HENGSU_SOURCE_DIR", HS_SOURCE_DIR);
    static const hs::DiseaseTable table = hs::knowledge_test::LoadSyndromeTable();
    static const hs::TAlieaseList aliases = hs::knowledge_test::LoadAliasList();
    static const hs::TextRecogniser recogniser(aliases);
    const std::string text = LongRecord(static_cast<std::size_t>(state.range(0)));
    std::size_t terms = 0;
    for (auto _ : state) {
        const auto d = hs::diagnosis::DiagnoseText(table, recogniser, text, true, 46);
        terms = d.recognition.terms.size() + d.recognition.negated.size();
        benchmark::DoNotOptimize(d.outcome.shown.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["terms"] = static_cast<double>(terms);
    state.counters["names"] = static_cast<double>(recogniser.nameCount());
}
BENCHMARK(BM_DiagnoseLongRecord)->Arg(2000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
