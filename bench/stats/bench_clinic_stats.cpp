// How long the statistics window takes to read its figures: a clinic with
// 100,000 visits over a year (two doctors, herbal and treatment orders) on the
// embedded database, read for the whole year by month and for one month by day.

#include "admin/core/clinic_stats.h"
#include "data/db/dmserver.h"
#include "data/schema/provision.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kVisits = 100000;

struct Installation
{
    hs::test::TempProgramDir dir;
    hs::InstallSettings settings;
    hs::test::RecordingSink sink;
    std::unique_ptr<hs::TDMServer> db;
    hs::TAlieaseList herbs;
    QString error;
};

Installation &installation()
{
    static Installation *inst = [] {
        auto *in = new Installation;
        in->settings.programDir = in->dir.path();
        const hs::ProvisionResult r = hs::provisionInstallation(in->settings, {});
        if (!r.ok) {
            in->error = r.error;
            return in;
        }
        in->settings = r.settings;
        // Written straight into the file, in one transaction: the set-up is
        // not what is measured.
        {
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                          QStringLiteral("bench-fill"));
            file.setDatabaseName(in->dir.filePath(QStringLiteral("db/tcm.db")));
            file.open();
            file.transaction();
            QSqlQuery q(file);
            q.prepare(QStringLiteral(
                "INSERT INTO his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, tcmDisease, "
                "symIds, prContent, fee, wrDate) VALUES (?, 7, ?, ?, 1, ?, '0,12,1,1|10,5,3,0', ?, "
                "?, ?)"));
            const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
            for (int i = 0; i < kVisits; ++i) {
                q.addBindValue(QStringLiteral("7-%1").arg(i));
                q.addBindValue(i % 5000 + 1);
                q.addBindValue(i % 2 + 1);
                q.addBindValue(i % 3 ? QStringLiteral("风寒束表证") : QStringLiteral("肝郁脾虚证，胃痛"));
                q.addBindValue(QStringLiteral("1|%1,10,0.35|%2,6,0.2|7,水煎服,每日2次,饭后,&&4|301,1,30|针刺")
                                   .arg(i % 40 + 1)
                                   .arg(i % 17 + 50));
                q.addBindValue(60 + i % 40);
                q.addBindValue(start.addSecs(qint64(i) * 315).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
                q.exec();
            }
            file.commit();
            file.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
        in->db = std::make_unique<hs::TDMServer>(in->settings, &in->sink);
        for (int id = 1; id <= 70; ++id) {
            hs::TAliease a;
            a.id = std::to_string(id);
            a.classId = "1";
            a.name = "药" + std::to_string(id);
            a.units = "g";
            in->herbs.push_back(a);
        }
        return in;
    }();
    return *inst;
}

void read(benchmark::State &state, hs::StatsQuery query)
{
    Installation &in = installation();
    if (!in.error.isEmpty()) {
        state.SkipWithError(in.error.toStdString().c_str());
        return;
    }
    int visits = 0;
    for (auto _ : state) {
        const auto s = hs::GetClinicStats(*in.db, QStringLiteral("7"), in.herbs, query);
        if (!s) {
            state.SkipWithError("statistics not read");
            return;
        }
        visits = s->visits;
    }
    state.counters["visits"] = visits;
}

void BM_StatsYearByMonth(benchmark::State &state)
{
    read(state, {QDate(2025, 1, 1), QDate(2025, 12, 31), hs::StatsStep::Month});
}
BENCHMARK(BM_StatsYearByMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StatsMonthByDay(benchmark::State &state)
{
    read(state, {QDate(2025, 6, 1), QDate(2025, 6, 30), hs::StatsStep::Day});
}
BENCHMARK(BM_StatsMonthByDay)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    hs::test::ensureCoreApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The installation lives until here: its folder goes with it.
    delete &installation();
    return 0;
}
