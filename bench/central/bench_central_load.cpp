// Load on the central database: 20 desks of 4 clinics (one thread and one
// data module each, so one server connection per catalogue each) register
// patients and save visits for a given time, first with a reconnect before
// every call that stands for one (the data module as it was), then with the
// kept connections. Prints saves per second and latencies, then checks that
// no visit was lost or overwritten, no visit number repeats and every row is
// in its own clinic. Loopback only: it needs HENGSU_TEST_PG_* (scripts/pg.sh).
//
//   hs_central_load_bench [--seconds N]   (default 60 per run)
#include "data/db/dmserver.h"
#include "data/db/message_sink.h"
#include "data/schema/central_access.h"
#include "data/schema/provision.h"
#include "data/schema/visit_row.h"
#include "tests/support/pg_test_database.h"
#include "tests/support/temp_program_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace hs;
using namespace hs::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClinics = 4;
constexpr int kDesksPerClinic = 5;

class CountingSink : public MessageSink
{
public:
    void showMessage(const QString &text, Kind) override
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_last = text;
    }
    int count() const { return m_count; }
    QString last() const { return m_last; }

private:
    std::mutex m_mutex;
    int m_count = 0;
    QString m_last;
};

struct Saved
{
    int shop;
    QString outpatNum;
    QString prContent;
};

struct DeskResult
{
    std::vector<double> saveMs; // the visit save: the consultation written into the visit row
    std::vector<double> cycleMs; // register the patient, its visit row, save the visit
    std::vector<Saved> saved;
    int failures = 0;
};

struct Clinic
{
    int shopId = 0;
    int drId = 0;
    DatabaseLogin login;
    std::atomic<int> second { 0 }; // the desks of a clinic ask for nearby seconds: numbers collide
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1))];
}

void desk(int number, Clinic &clinic, const InstallSettings &base, bool reconnectEveryCall,
    Clock::time_point until, const QDateTime &day, CountingSink &sink, DeskResult &out)
{
    InstallSettings s = base;
    s.login = clinic.login.login;
    s.password = clinic.login.password;
    TDMServer db(s, &sink);
    const QString shop = QString::number(clinic.shopId);
    // The data module as it was: every GetDB and command list reconnected.
    auto reconnect = [&] {
        if (reconnectEveryCall)
            db.setSettings(s);
    };
    for (int i = 0; Clock::now() < until; ++i) {
        const auto start = Clock::now();
        const QString name = QStringLiteral("d%1-%2").arg(number).arg(i);
        bool ok = db.ExecSql(SqlStatement("INSERT INTO tcm.pat (shopId, name, gender, age, tel1, "
                                          "wrDate) VALUES (:s, :n, '女', 40, 1234, :w)")
                                 .bind(":s", clinic.shopId)
                                 .bind(":n", name)
                                 .bind(":w", day),
            true);
        reconnect();
        QSqlQuery *q = ok ? db.GetDB(SqlStatement("SELECT PatId FROM tcm.pat WHERE shopId = :s "
                                                  "AND name = :n")
                                         .bind(":s", clinic.shopId)
                                         .bind(":n", name),
                                true)
                          : nullptr;
        const int patId = q && q->next() ? q->value(0).toInt() : 0;
        if (q)
            q->finish();
        NewVisitRow row;
        row.shopId = shop;
        row.patId = QString::number(patId);
        row.drId = QString::number(clinic.drId);
        row.clinicTimes = GetClinicTimes(db, shop, row.patId);
        const QString num = patId > 0
            ? CreateVisitRow(db, row, day.addSecs(clinic.second.fetch_add(1)))
            : QString();
        if (num.isEmpty()) {
            ++out.failures;
            continue;
        }
        const QString content = QStringLiteral("1,甘草,6,g|2,桂枝,9,g&desk %1 visit %2")
                                    .arg(number)
                                    .arg(i);
        const auto saveStart = Clock::now();
        reconnect();
        ok = db.ExecLstSql({ SqlStatement("UPDATE tcm.his_reg_a SET tcmDisease = :d, symIds = "
                                          ":y, prContent = :p, fee = :f WHERE shopId = :s AND "
                                          "outpatNum = :o")
                                   .bind(":d", QStringLiteral("风寒表证"))
                                   .bind(":y", QStringLiteral("1|2|3"))
                                   .bind(":p", content)
                                   .bind(":f", 42)
                                   .bind(":s", clinic.shopId)
                                   .bind(":o", num) },
            true);
        const auto end = Clock::now();
        if (!ok) {
            ++out.failures;
            continue;
        }
        out.saveMs.push_back(std::chrono::duration<double, std::milli>(end - saveStart).count());
        out.cycleMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        out.saved.push_back({ clinic.shopId, num, content });
    }
}

struct RunFigures
{
    double seconds = 0;
    size_t saves = 0;
    int failures = 0;
    int messages = 0;
    double p50 = 0, p95 = 0, cycleP95 = 0;
    QStringList problems;
};

QVariant scalar(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec() && q.next() ? q.value(0) : QVariant();
}

// What the server holds after a run, checked as the administrator.
void check(const InstallSettings &s, const std::vector<DeskResult> &results, RunFigures &f)
{
    const QString name = QStringLiteral("hs_load_check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.login);
        db.setPassword(s.password);
        if (!db.open()) {
            f.problems.append(db.lastError().text());
        } else {
            std::map<QString, std::pair<int, QString>> expected;
            for (const DeskResult &r : results) {
                for (const Saved &v : r.saved)
                    expected[v.outpatNum] = { v.shop, v.prContent };
            }
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT outpatNum, shopId, prContent FROM tcm.his_reg_a "
                                  "WHERE prContent IS NOT NULL"));
            size_t found = 0;
            while (q.next()) {
                const auto it = expected.find(q.value(0).toString());
                if (it == expected.end())
                    continue;
                ++found;
                if (it->second.first != q.value(1).toInt() || it->second.second != q.value(2).toString())
                    f.problems.append(QStringLiteral("visit %1 overwritten").arg(it->first));
            }
            if (found != expected.size())
                f.problems.append(QStringLiteral("%1 saved visits missing").arg(expected.size() - found));
            const int duplicates = scalar(db, QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT outpatNum FROM tcm.his_reg_a GROUP BY outpatNum "
                "HAVING COUNT(*) > 1) d")).toInt();
            if (duplicates)
                f.problems.append(QStringLiteral("%1 visit numbers repeat").arg(duplicates));
            const int foreign = scalar(db, QStringLiteral(
                "SELECT COUNT(*) FROM tcm.his_reg_a v JOIN tcm.pat p ON p.PatId = v.patId "
                "WHERE p.shopId <> v.shopId OR v.outpatNum NOT LIKE '%_' || lpad(v.shopId::text, 5, '0') || '%'")).toInt();
            if (foreign)
                f.problems.append(QStringLiteral("%1 visits outside their clinic").arg(foreign));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

RunFigures runOnce(int seconds, bool reconnectEveryCall)
{
    RunFigures f;
    TempProgramDir dir;
    PgTestDatabase pg(QStringList {});
    if (!pg.isValid()) {
        f.problems.append(pg.error());
        return f;
    }
    InstallSettings requested = pg.settings(dir.path());
    requested.keyText.clear();
    ProvisionOptions options;
    const ProvisionResult provisioned = provisionInstallation(requested, options);
    if (!provisioned.ok) {
        f.problems.append(provisioned.error);
        return f;
    }
    const InstallSettings admin = provisioned.settings;

    std::vector<Clinic> clinics(kClinics);
    {
        const QString name = QStringLiteral("hs_load_setup");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(admin.host);
        db.setPort(admin.port);
        db.setDatabaseName(admin.database);
        db.setUserName(admin.login);
        db.setPassword(admin.password);
        db.open();
        for (int c = 0; c < kClinics; ++c) {
            clinics[c].shopId = scalar(db, QStringLiteral("INSERT INTO tcm.shop (name) VALUES (?) "
                                                          "RETURNING id"),
                { QStringLiteral("馆%1").arg(c) })
                                    .toInt();
            clinics[c].drId = scalar(db, QStringLiteral("INSERT INTO tcm.\"user\" (shopId, name, "
                                                        "userid) VALUES (?, '医师', ?) RETURNING id"),
                { clinics[c].shopId, QStringLiteral("1390000000%1").arg(c) })
                                  .toInt();
            QString error;
            if (!issueClinicLogin(admin, clinics[c].shopId, &clinics[c].login, &error))
                f.problems.append(error);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    if (!f.problems.isEmpty())
        return f;

    CountingSink sink;
    std::vector<DeskResult> results(kClinics * kDesksPerClinic);
    std::vector<std::thread> desks;
    const QDateTime day = QDateTime::currentDateTime();
    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(seconds);
    for (int d = 0; d < kClinics * kDesksPerClinic; ++d) {
        desks.emplace_back([&, d] {
            desk(d, clinics[size_t(d % kClinics)], admin, reconnectEveryCall, until, day, sink,
                results[size_t(d)]);
        });
    }
    for (auto &t : desks)
        t.join();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> saves, cycles;
    for (const DeskResult &r : results) {
        saves.insert(saves.end(), r.saveMs.begin(), r.saveMs.end());
        cycles.insert(cycles.end(), r.cycleMs.begin(), r.cycleMs.end());
        f.failures += r.failures;
    }
    f.saves = saves.size();
    f.p50 = percentile(saves, 0.50);
    f.p95 = percentile(saves, 0.95);
    f.cycleP95 = percentile(cycles, 0.95);
    f.messages = sink.count();
    check(admin, results, f);
    return f;
}

void print(const char *label, const RunFigures &f)
{
    std::printf("%-26s %8zu visits %7.1f saves/s  save p50 %6.1f ms  p95 %6.1f ms  "
                "register+save p95 %6.1f ms  failed %d  messages %d\n",
        label, f.saves, f.seconds > 0 ? double(f.saves) / f.seconds : 0.0, f.p50, f.p95,
        f.cycleP95, f.failures, f.messages);
    for (const QString &p : f.problems)
        std::printf("  PROBLEM: %s\n", qPrintable(p));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 60;
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--seconds")));
    if (at > 0 && at + 1 < args.size())
        seconds = std::max(1, args.at(at + 1).toInt());
    if (const QString why = PgTestDatabase::skipReason(); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    const QString host = qEnvironmentVariable("HENGSU_TEST_PG_HOST");
    if (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")
        && host != QLatin1String("::1")) {
        std::fprintf(stderr, "the load runs against a server on this machine only\n");
        return 2;
    }
    std::printf("%d desks of %d clinics, %d s per run, each desk its own clinic login\n",
        kClinics * kDesksPerClinic, kClinics, seconds);
    const RunFigures before = runOnce(seconds, true);
    print("reconnect on every call", before);
    const RunFigures after = runOnce(seconds, false);
    print("kept connections", after);
    return before.problems.isEmpty() && after.problems.isEmpty() ? 0 : 1;
}
