// A desk saving visits while its server dies: the primary is killed
// (SIGKILL, as a power cut), its synchronous standby is promoted, and the
// desk goes on with the standby by itself. Every visit the desk reported
// saved is on the new primary, none twice.
#include "data/db/dmserver.h"
#include "data/schema/standby.h"
#include "tests/support/private_pg_server.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_program_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include <unistd.h>

using namespace hs;
using namespace hs::test;

namespace {

const QString kNetworkError = QStringLiteral("网络异常，获取数据失败");
const QString kDatabase = QStringLiteral("hs_failover");

// Runs one of PostgreSQL's programs as the server's user.
bool asServerUser(const QStringList &command)
{
    QStringList args = command;
    QString program = args.takeFirst();
    // pg_ctl refuses to run as root, so under root the command becomes "runuser -u postgres --
    // program args". The "--" keeps runuser from taking options such as -D for its own.
    if (::geteuid() == 0) {
        args = QStringList { QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                   program }
            + args;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.start(program, args);
    // A program that does not start, runs longer than a minute, crashes or exits with a non-zero
    // code counts as failed.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The number is padded to five digits, so visit(7) stores "F00007". The final check cuts off the
// "F" and turns the rest back into 7, so both places must agree on this form.
SqlStatement visit(int n)
{
    return SqlStatement("INSERT INTO tcm.his_reg_a (outpatNum, shopId, patName) "
                        "VALUES (:num, :shop, :name)")
        .bind("num", QStringLiteral("F%1").arg(n, 5, 10, QLatin1Char('0')))
        .bind("shop", 1)
        .bind("name", QStringLiteral("病人%1").arg(n));
}

class Failover : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (standbyStarted)
            asServerUser({ postgresBinDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                standbyDir, QStringLiteral("-m"), QStringLiteral("immediate"),
                QStringLiteral("-w"), QStringLiteral("stop") });
    }

    QString standbyDir;
    bool standbyStarted = false;
};

TEST_F(Failover, ADeskCarriesOnWithThePromotedStandbyAndLosesNoSavedVisit)
{
    PrivatePgServer primary;
    ASSERT_TRUE(primary.isValid()) << primary.error().toStdString();
    QString error;
    ASSERT_TRUE(primary.exec(QStringLiteral("postgres"),
        QStringLiteral("CREATE DATABASE %1").arg(kDatabase), &error))
        << error.toStdString();
    for (const char *sql : { "CREATE SCHEMA tcm", "CREATE SCHEMA ai_tcm", "CREATE SCHEMA img",
             // No key on the visit number: a visit saved twice would show.
             "CREATE TABLE tcm.his_reg_a (id BIGINT GENERATED ALWAYS AS IDENTITY, "
             "outpatNum TEXT, shopId INTEGER, patName TEXT)" }) {
        ASSERT_TRUE(primary.exec(kDatabase, QString::fromUtf8(sql), &error)) << error.toStdString();
    }

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/hs-standby-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    // QTemporaryDir makes the folder for its creator alone. When that is root, the postgres user
    // could not enter it, so ownership is handed over before the standby is set up there.
    if (::geteuid() == 0) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("chown"), { QStringLiteral("postgres:"), root.path() }),
            0);
    }
    TempProgramDir dir;
    ASSERT_TRUE(dir.touch(QStringLiteral("db/loc.db")));
    StandbyOptions options;
    options.dataDir = root.filePath(QStringLiteral("standby"));
    options.port = PrivatePgServer::freeLoopbackPort();
    standbyDir = options.dataDir;
    const InstallSettings admin = primary.settings(dir.path(), kDatabase);
    standbyStarted = true;
    ASSERT_TRUE(setUpStandby(admin, options, &error)) << error.toStdString();

    // Unlike admin, the desk knows both servers' addresses, which is what lets it move over after
    // the kill.
    InstallSettings desk = admin;
    desk.standbyHost = QStringLiteral("127.0.0.1");
    desk.standbyPort = options.port;
    RecordingSink sink;
    TDMServer db(desk, &sink);

    // Each number is tried once and lands in one of these two sets. A failed visit is never sent
    // again under its old number, so a duplicate row can only come from below ExecLstSql, not from
    // this test.
    QSet<int> reported;
    QSet<int> failed;
    int n = 0;
    for (; n < 40; ++n) {
        ASSERT_TRUE(db.ExecLstSql({ visit(n) }, true)) << "visit " << n << " before the kill";
        reported.insert(n);
    }
    ASSERT_TRUE(primary.kill()) << primary.error().toStdString();

    // Nobody takes writes: the desk says so and saves nothing.
    for (int i = 0; i < 3; ++i, ++n) {
        // The outcome is recorded, not asserted; the comparison with the new primary's rows at the
        // end judges it.
        if (db.ExecLstSql({ visit(n) }, true))
            reported.insert(n);
        else
            failed.insert(n);
    }
    // The failed writes above may have left messages of their own. Clearing them makes the count
    // of one below belong to the read alone.
    sink.clear();
    EXPECT_EQ(db.GetDB1(SqlStatement("SELECT count(*) FROM tcm.his_reg_a")), nullptr);
    EXPECT_EQ(sink.count(kNetworkError), 1);

    // With -w, pg_ctl returns once the promotion is complete, so the clock started next measures
    // the desk's own delay and not the server's.
    ASSERT_TRUE(asServerUser({ postgresBinDir() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
        options.dataDir, QStringLiteral("-w"), QStringLiteral("promote") }));
    QElapsedTimer sincePromotion;
    sincePromotion.start();
    qint64 back = -1;
    // A new visit is tried about every 100 ms until one is saved. No new attempt starts after 30
    // s, and back then stays -1.
    while (sincePromotion.elapsed() < 30000) {
        const bool ok = db.ExecLstSql({ visit(n) }, true);
        (ok ? reported : failed).insert(n);
        ++n;
        if (ok) {
            back = sincePromotion.elapsed();
            break;
        }
        ::usleep(100000);
    }
    ASSERT_GE(back, 0) << "the desk never came back after the promotion";
    // Being slow is a lesser failure than not returning: a desk back after 12 s fails here, yet
    // the test goes on to check the data.
    EXPECT_LT(back, 10000);
    std::cout << "[ figures  ] desk back " << back << " ms after the promotion\n";
    for (int i = 0; i < 20; ++i, ++n) {
        ASSERT_TRUE(db.ExecLstSql({ visit(n) }, true)) << "visit " << n << " after the promotion";
        reported.insert(n);
    }

    // What the new primary holds.
    InstallSettings promoted = admin;
    // Built from admin with only the port changed, so the check asks the promoted server directly,
    // without the standby address the desk was given.
    promoted.port = options.port;
    RecordingSink adminSink;
    TDMServer check(promoted, &adminSink);
    QSqlQuery *q = check.GetDB1(SqlStatement(
        "SELECT outpatNum, count(*) FROM tcm.his_reg_a GROUP BY outpatNum ORDER BY outpatNum"));
    ASSERT_NE(q, nullptr);
    QSet<int> found;
    while (q->next()) {
        const int number = q->value(0).toString().mid(1).toInt();
        // The query groups by visit number, so a visit stored twice arrives as one row with a
        // count of 2.
        EXPECT_EQ(q->value(1).toInt(), 1) << "visit " << number << " saved more than once";
        found.insert(number);
    }
    for (const int number : std::as_const(reported))
        EXPECT_TRUE(found.contains(number)) << "visit " << number << " was reported saved but is lost";
    // A visit reported as failed may only be there when the kill came
    // between its commit and the answer.
    EXPECT_LE((found - reported).size(), 1);
    std::cout << "[ figures  ] visits reported saved " << reported.size() << ", found "
              << found.size() << ", failed " << failed.size() << "\n";
}

} // namespace
