// EnCrypt + DeCrypt of a patient list's worth of short Chinese names, the load
// of reading and writing stored names, phones and addresses.
#include "data/text/cipher.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

constexpr int kNames = 20000;

QStringList makeNames()
{
    // Two- and three-character names from common surnames and given-name characters.
    static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    static const QString given
        = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂");
    QStringList names;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
        QString name = surnames.at(i % surnames.size());
        name += given.at((i / 7) % given.size());
        if (i % 3 != 0)
            name += given.at((i / 13) % given.size());
        names.append(name);
    }
    return names;
}

void BM_EnCryptDeCryptNames(benchmark::State &state)
{
    const hs::Cipher cipher(QStringLiteral("hengsu-bench-key-012345"));
    const QStringList names = makeNames();
    for (auto _ : state) {
        for (const QString &name : names) {
            const QString hex = cipher.EnCrypt(name);
            QString back = cipher.DeCrypt(hex);
            benchmark::DoNotOptimize(back);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNames);
    state.SetLabel("batch of 20000 names, EnCrypt+DeCrypt each");
}
BENCHMARK(BM_EnCryptDeCryptNames)->Unit(benchmark::kMillisecond);

void BM_EnCryptPhone(benchmark::State &state)
{
    const hs::Cipher cipher(QStringLiteral("hengsu-bench-key-012345"));
    const QString phone = QStringLiteral("13800138000");
    for (auto _ : state) {
        QString hex = cipher.EnCrypt(phone);
        benchmark::DoNotOptimize(hex);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnCryptPhone);

} // namespace

BENCHMARK_MAIN();
