// Load on the central database: 20 desks of 4 clinics (one thread and one
// data module each, so one server connection per catalogue each) register
// patients and save visits for a given time, first with a reconnect before
// every call that stands for one (the data module as it was), then with the
// kept connections. Prints saves per second and latencies, then checks that
// no visit was lost or overwritten, no visit number repeats and every row is
// in its own clinic. Loopback only: it needs HENGSU_TEST_PG_* (scripts/pg.sh).
//
// --pooled: 200 desks of 50 clinics through PgBouncer in transaction pooling,
// set up as hengsu-admin pooler does (the clinics' own logins looked up on the
// server), with --pool-size N server connections per clinic login (default
// 2); also prints the server connections the clinics' logins held. --failover: 20 desks of 4 clinics on a
// primary of its own with a synchronous standby; halfway the primary is
// killed (SIGKILL), a second later the standby is promoted; prints how long
// after the promotion the desks were back, and checks every visit reported
// saved against the new primary. With --pooled as well, each server has a
// pooler of its own in front of it and the desks list both poolers; the
// standby's pooler is restarted after the promotion.
// --restart: 20 desks of 4 clinics on a server of its own, restarted halfway
// (fast shutdown: every session cut, its open work rolled back). --freeze: the
// same, but halfway the server hangs (every process of it stopped) for 30 s and
// then goes on. Both print how long the longest failing call kept its desk
// waiting before it reported, how long after the server was back the desks
// saved again, and check every visit reported saved.
//
// --think-ms N: each desk pauses N ms between two patients (without it the
// desks save back to back, which measures the server saturated).
//
//   hs_central_load_bench [--seconds N] [--pooled [--pool-size N] | --failover | --restart | --freeze]
//                         [--think-ms N]
//   (default 60 s per run)
#include "data/db/dmserver.h"
#include "data/db/message_sink.h"
#include "data/schema/central_access.h"
#include "data/schema/provision.h"
#include "data/db/visit_row.h"
#include "data/schema/pooler_config.h"
#include "data/schema/standby.h"
#include "tests/support/pg_test_database.h"
#include "tests/support/private_pg_server.h"
#include "tests/support/temp_program_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace hs;
using namespace hs::test;
using Clock = std::chrono::steady_clock;

namespace {

// The shape of a run.
struct Mode
{
    int clinics = 4;
    int desksPerClinic = 5;
    bool pooled = false;   // desks through a pooler of the run's own
    int poolSize = 2;      // its server connections per clinic login
    bool failover = false; // a primary of its own, killed halfway; its standby promoted
    bool restart = false;  // a server of its own, restarted halfway
    bool freeze = false;   // a server of its own, hanging for kFreezeSeconds halfway
    int thinkMs = 0;       // a desk's pause between two patients
    bool ownServer() const { return failover || restart || freeze; }
};

constexpr int kFreezeSeconds = 30;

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
    Clock::time_point firstSaveAfter {}; // the first save after the server was back
    double longestFailMs = 0; // the longest a failing call kept the desk before it reported
};

// When the server was back: the standby promoted, the restarted server up, the
// hanging server going on; empty before.
std::atomic<Clock::rep> g_promotedAt { 0 };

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
    Clock::time_point until, const QDateTime &day, int thinkMs, CountingSink &sink, DeskResult &out)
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
        if (!ok)
            out.longestFailMs = std::max(out.longestFailMs,
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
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
        const auto rowStart = Clock::now();
        const QString num = patId > 0
            ? CreateVisitRow(db, row, day.addSecs(clinic.second.fetch_add(1)))
            : QString();
        if (num.isEmpty()) {
            ++out.failures;
            if (patId > 0)
                out.longestFailMs = std::max(out.longestFailMs,
                    std::chrono::duration<double, std::milli>(Clock::now() - rowStart).count());
            // No server takes writes (failover): the desk shows its message and the
            // user tries again a moment later; 200 desks retrying at once in a tight
            // loop would only measure a storm of sign-ins on two cores.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
            out.longestFailMs = std::max(out.longestFailMs,
                std::chrono::duration<double, std::milli>(end - saveStart).count());
            continue;
        }
        const Clock::rep promoted = g_promotedAt.load();
        if (promoted != 0 && out.firstSaveAfter == Clock::time_point {}
            && saveStart.time_since_epoch().count() >= promoted)
            out.firstSaveAfter = end;
        out.saveMs.push_back(std::chrono::duration<double, std::milli>(end - saveStart).count());
        out.cycleMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        out.saved.push_back({ clinic.shopId, num, content });
        if (thinkMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(thinkMs));
    }
}

struct RunFigures
{
    double seconds = 0;
    size_t saves = 0;
    int failures = 0;
    int messages = 0;
    double p50 = 0, p95 = 0, cycleP95 = 0;
    int desks = 0;
    int serverConnections = -1; // most the clinics' logins held at once (sampled)
    size_t found = 0;           // visits reported saved that the server holds
    double backMaxMs = -1, backP50Ms = -1; // from the server back to each desk's first save
    int desksBack = 0;
    double longestFailMs = -1; // the longest any desk waited on a call that failed
    double promoteMs = -1;     // failover: how long the promotion (and the pooler's restart) took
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
            f.found = found;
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

// Runs one of PostgreSQL's programs as the server's user.
bool asServerUser(const QStringList &command)
{
    QStringList args = command;
    QString program = args.takeFirst();
    if (::geteuid() == 0) {
        args = QStringList { QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                   program }
            + args;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// PgBouncer as hengsu-admin pooler sets it up, started from its files in
// `folder`; stopped when the object goes.
class RunPooler
{
public:
    // Issues the pooler's login on the server of `admin` and starts the pooler.
    bool start(const InstallSettings &admin, int poolSize, QString *error)
    {
        return issuePoolerLogin(admin, &m_login, error) && startFor(admin, m_login, poolSize, error);
    }
    // A pooler in front of another server (a standby) with a login it already has.
    bool startFor(const InstallSettings &server, const DatabaseLogin &login, int poolSize, QString *error)
    {
        m_login = login;
        PoolerConfig config;
        config.folder = m_folder.path();
        config.listenPort = PrivatePgServer::freeLoopbackPort();
        config.serverConnections = poolSize;
        if (!writePoolerConfig(server, login, config, error))
            return false;
        if (::geteuid() == 0)
            QProcess::execute(QStringLiteral("chown"), { QStringLiteral("-R"), QStringLiteral("postgres:"), m_folder.path() });
        port = config.listenPort;
        if (!launch()) {
            *error = QStringLiteral("pgbouncer did not start");
            return false;
        }
        return true;
    }
    // Stopped and started again from the same files: it forgets what it knew of
    // its server (a standby that has since been promoted takes writes now).
    bool restart()
    {
        stop();
        return launch();
    }
    ~RunPooler() { stop(); }
    void halt() { stop(); }
    const DatabaseLogin &login() const { return m_login; }
    int port = 0;

private:
    bool launch()
    {
        if (!asServerUser({ QStringLiteral("/usr/sbin/pgbouncer"), QStringLiteral("-d"),
                QDir(m_folder.path()).filePath(QStringLiteral("pgbouncer.ini")) }))
            return false;
        for (int i = 0; i < 50 && !listening(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return listening(port);
    }
    void stop()
    {
        QFile pid(QDir(m_folder.path()).filePath(QStringLiteral("pgbouncer.pid")));
        if (!pid.open(QIODevice::ReadOnly))
            return;
        const pid_t id = pid_t(pid.readAll().trimmed().toInt());
        if (id > 0 && ::kill(id, SIGTERM) == 0) {
            for (int i = 0; i < 50 && ::kill(id, 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    DatabaseLogin m_login;
    QTemporaryDir m_folder { QDir::tempPath() + QStringLiteral("/hs-bench-pooler-XXXXXX") };
};

// Server connections of the clinics' logins (not the administrator's), as
// the server sees them; sampled while the desks run.
int clinicConnections(const InstallSettings &admin, const QString &connection)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen()) {
        db.setHostName(admin.host);
        db.setPort(admin.port);
        db.setDatabaseName(admin.database);
        db.setUserName(admin.login);
        db.setPassword(admin.password);
        if (!db.open())
            return -1;
    }
    return scalar(db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                     "current_database() AND usename LIKE '%\\_shop%'"))
        .toInt();
}

RunFigures runOnce(int seconds, bool reconnectEveryCall, const Mode &mode)
{
    RunFigures f;
    TempProgramDir dir;
    std::unique_ptr<PgTestDatabase> pg;
    std::unique_ptr<PrivatePgServer> primary;
    QTemporaryDir standbyRoot(QDir::tempPath() + QStringLiteral("/hs-bench-standby-XXXXXX"));
    StandbyOptions standby;
    InstallSettings requested;
    if (mode.ownServer()) {
        primary = std::make_unique<PrivatePgServer>();
        if (!primary->isValid()) {
            f.problems.append(primary->error());
            return f;
        }
        // Room for every desk's connections beside the tools'.
        primary->exec(QStringLiteral("postgres"),
            QStringLiteral("ALTER SYSTEM SET max_connections = 200"));
        primary->stop();
        primary->start();
        requested = primary->settings(dir.path(), QStringLiteral("hs_load_failover"));
    } else {
        pg = std::make_unique<PgTestDatabase>(QStringList {});
        if (!pg->isValid()) {
            f.problems.append(pg->error());
            return f;
        }
        requested = pg->settings(dir.path());
    }
    requested.keyText.clear();
    ProvisionOptions options;
    const ProvisionResult provisioned = provisionInstallation(requested, options);
    if (!provisioned.ok) {
        f.problems.append(provisioned.error);
        return f;
    }
    InstallSettings admin = provisioned.settings;
    InstallSettings deskBase = admin;
    RunPooler runPooler;
    RunPooler standbyPooler; // pooled failover: a pooler in front of each server
    if (mode.pooled) {
        QString error;
        if (!runPooler.start(admin, mode.poolSize, &error)) {
            f.problems.append(error);
            return f;
        }
        deskBase.port = runPooler.port;
    }
    if (mode.failover) {
        if (::geteuid() == 0)
            QProcess::execute(QStringLiteral("chown"), { QStringLiteral("postgres:"), standbyRoot.path() });
        standby.dataDir = standbyRoot.filePath(QStringLiteral("standby"));
        standby.port = PrivatePgServer::freeLoopbackPort();
        QString error;
        if (!setUpStandby(admin, standby, &error)) {
            f.problems.append(error);
            return f;
        }
        deskBase.standbyHost = QStringLiteral("127.0.0.1");
        deskBase.standbyPort = standby.port;
        if (mode.pooled) {
            // The desks list the two poolers, each in front of its own server,
            // and keep the one whose server takes writes.
            InstallSettings onStandby = admin;
            onStandby.port = standby.port;
            if (!standbyPooler.startFor(onStandby, runPooler.login(), mode.poolSize, &error)) {
                f.problems.append(error);
                return f;
            }
            deskBase.standbyPort = standbyPooler.port;
        }
    }

    const int clinicCount = mode.clinics;
    const int deskCount = mode.clinics * mode.desksPerClinic;
    f.desks = deskCount;
    std::vector<Clinic> clinics(static_cast<size_t>(clinicCount));
    {
        const QString name = QStringLiteral("hs_load_setup");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(admin.host);
        db.setPort(admin.port);
        db.setDatabaseName(admin.database);
        db.setUserName(admin.login);
        db.setPassword(admin.password);
        db.open();
        for (int c = 0; c < clinicCount; ++c) {
            clinics[c].shopId = scalar(db, QStringLiteral("INSERT INTO tcm.shop (name) VALUES (?) "
                                                          "RETURNING id"),
                { QStringLiteral("馆%1").arg(c) })
                                    .toInt();
            clinics[c].drId = scalar(db, QStringLiteral("INSERT INTO tcm.\"user\" (shopId, name, "
                                                        "userid) VALUES (?, '医师', ?) RETURNING id"),
                { clinics[c].shopId, QStringLiteral("139%1").arg(c, 8, 10, QLatin1Char('0')) })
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
    std::vector<DeskResult> results(static_cast<size_t>(deskCount));
    std::vector<std::thread> desks;
    const QDateTime day = QDateTime::currentDateTime();
    g_promotedAt = 0;
    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(seconds);
    for (int d = 0; d < deskCount; ++d) {
        desks.emplace_back([&, d] {
            desk(d, clinics[size_t(d % clinicCount)], deskBase, reconnectEveryCall, until, day,
                mode.thinkMs, sink, results[size_t(d)]);
        });
    }
    // Meanwhile: the server connections, and the failover halfway.
    const QString sampler = QStringLiteral("hs_load_sampler");
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), sampler);
    Clock::time_point promoted {};
    const auto half = start + std::chrono::seconds(seconds) / 2;
    while (Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if ((mode.restart || mode.freeze) && Clock::now() >= half && promoted == Clock::time_point {}) {
            QSqlDatabase::database(sampler, false).close();
            const bool done = mode.restart
                ? primary->stop() && primary->start()
                : primary->freeze() && (std::this_thread::sleep_for(std::chrono::seconds(kFreezeSeconds)), primary->thaw());
            if (!done)
                f.problems.append(primary->error());
            promoted = Clock::now();
            g_promotedAt = promoted.time_since_epoch().count();
            continue;
        }
        if (mode.failover && Clock::now() >= half && promoted == Clock::time_point {}) {
            QSqlDatabase::database(sampler, false).close();
            if (!primary->kill())
                f.problems.append(primary->error());
            // The primary's machine dies: its pooler goes with it. (A pooler left
            // running in front of a dead server answers the desks' sign-in with an
            // error, and libpq tries no further host after one.)
            if (mode.pooled)
                runPooler.halt();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            promoted = Clock::now();
            g_promotedAt = promoted.time_since_epoch().count();
            if (!asServerUser({ postgresBinDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                    standby.dataDir, QStringLiteral("-w"), QStringLiteral("promote") }))
                f.problems.append(QStringLiteral("the standby was not promoted"));
            // PgBouncer 1.18 keeps telling new clients what its server said when it
            // first connected (a standby: read-only) until it is restarted.
            if (mode.pooled && !standbyPooler.restart())
                f.problems.append(QStringLiteral("the standby's pooler did not start again"));
            f.promoteMs = std::chrono::duration<double, std::milli>(Clock::now() - promoted).count();
            admin.port = standby.port;
            continue;
        }
        f.serverConnections = std::max(f.serverConnections, clinicConnections(admin, sampler));
    }
    for (auto &t : desks)
        t.join();
    QSqlDatabase::database(sampler, false).close();
    QSqlDatabase::removeDatabase(sampler);
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> saves, cycles, back;
    for (const DeskResult &r : results) {
        saves.insert(saves.end(), r.saveMs.begin(), r.saveMs.end());
        cycles.insert(cycles.end(), r.cycleMs.begin(), r.cycleMs.end());
        f.failures += r.failures;
        f.longestFailMs = std::max(f.longestFailMs, r.failures ? r.longestFailMs : -1.0);
        if (mode.ownServer() && r.firstSaveAfter != Clock::time_point {})
            back.push_back(std::chrono::duration<double, std::milli>(r.firstSaveAfter - promoted).count());
    }
    f.saves = saves.size();
    f.p50 = percentile(saves, 0.50);
    f.p95 = percentile(saves, 0.95);
    f.cycleP95 = percentile(cycles, 0.95);
    f.messages = sink.count();
    if (mode.ownServer()) {
        f.desksBack = int(back.size());
        f.backMaxMs = back.empty() ? -1 : *std::max_element(back.begin(), back.end());
        f.backP50Ms = percentile(back, 0.5);
        if (f.desksBack != deskCount)
            f.problems.append(QStringLiteral("%1 desks never came back (the last message: %2)")
                                  .arg(deskCount - f.desksBack)
                                  .arg(sink.last()));
    }
    check(admin, results, f);
    if (mode.failover)
        asServerUser({ postgresBinDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
            standby.dataDir, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
            QStringLiteral("stop") });
    return f;
}

void print(const char *label, const RunFigures &f)
{
    std::printf("%-26s %4d desks %8zu visits %7.1f saves/s  save p50 %6.1f ms  p95 %6.1f ms  "
                "register+save p95 %6.1f ms  failed %d  messages %d  server connections %d\n",
        label, f.desks, f.saves, f.seconds > 0 ? double(f.saves) / f.seconds : 0.0, f.p50, f.p95,
        f.cycleP95, f.failures, f.messages, f.serverConnections);
    std::printf("%-26s visits reported saved %zu, found on the server %zu\n", "", f.saves, f.found);
    if (f.backMaxMs >= 0 || f.desksBack > 0)
        std::printf("%-26s desks back after the server was: %d, median %.0f ms, last %.0f ms\n", "",
            f.desksBack, f.backP50Ms, f.backMaxMs);
    if (f.promoteMs >= 0)
        std::printf("%-26s the promotion took %.0f ms (counted in the times above)\n", "", f.promoteMs);
    if (f.longestFailMs >= 0)
        std::printf("%-26s the longest a desk waited on a failing call before it reported: %.1f s\n", "",
            f.longestFailMs / 1000.0);
    for (const QString &p : f.problems)
        std::printf("  PROBLEM: %s\n", qPrintable(p));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 60;
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::printf("usage: hs_central_load_bench [--seconds N] [--pooled [--pool-size N] | --failover | "
                    "--restart | --freeze] [--think-ms N]\n"
                    "Desks of several clinics save visits on the test PostgreSQL server (HENGSU_TEST_PG_*,\n"
                    "loopback only) and everything reported saved is checked afterwards.\n");
        return 0;
    }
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
    Mode mode;
    if (args.contains(QStringLiteral("--pooled"))) {
        mode.clinics = 50;
        mode.desksPerClinic = 4;
        mode.pooled = true;
        const int size = int(args.indexOf(QStringLiteral("--pool-size")));
        if (size > 0 && size + 1 < args.size())
            mode.poolSize = std::max(1, args.at(size + 1).toInt());
    }
    mode.failover = args.contains(QStringLiteral("--failover"));
    if (const int think = int(args.indexOf(QStringLiteral("--think-ms"))); think > 0 && think + 1 < args.size())
        mode.thinkMs = std::max(0, args.at(think + 1).toInt());
    mode.restart = args.contains(QStringLiteral("--restart"));
    mode.freeze = args.contains(QStringLiteral("--freeze"));
    std::printf("%d desks of %d clinics, %d s per run, each desk its own clinic login, %d ms between "
                "patients%s\n",
        mode.clinics * mode.desksPerClinic, mode.clinics, seconds, mode.thinkMs,
        mode.pooled ? qPrintable(QStringLiteral(", through the pooler (%1 server connections per "
                                                "clinic login)").arg(mode.poolSize))
                    : mode.failover ? ", primary killed halfway"
                    : mode.restart  ? ", server restarted halfway"
                    : mode.freeze   ? qPrintable(QStringLiteral(", server hanging %1 s halfway").arg(kFreezeSeconds))
                                    : "");
    if (mode.pooled || mode.ownServer()) {
        const RunFigures run = runOnce(seconds, false, mode);
        print(mode.pooled && mode.failover ? "pooled failover"
                : mode.pooled ? "pooled, kept connections"
                : mode.failover ? "failover, kept connections"
                : mode.restart  ? "restart, kept connections"
                                : "freeze, kept connections",
            run);
        return run.problems.isEmpty() ? 0 : 1;
    }
    const RunFigures before = runOnce(seconds, true, mode);
    print("reconnect on every call", before);
    const RunFigures after = runOnce(seconds, false, mode);
    print("kept connections", after);
    return before.problems.isEmpty() && after.problems.isEmpty() ? 0 : 1;
}
