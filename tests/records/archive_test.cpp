// hengsu-admin archive's work: a finished year moved into its archive and
// checked, a second run that changes nothing, and a run killed at each point
// that the next run completes with every visit in exactly one place.
#include "data/db/visit_archives.h"
#include "data/schema/visit_archive.h"
#include "tests/records/records_fixture.h"
#include "tests/support/test_installation.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace hs;
using namespace hs::test;

namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

const QString kDump = QStringLiteral(
    "SELECT outpatNum, shopId, patId, drId, clinicTimes, tcmDisease, symIds, prContent, fee, "
    "COALESCE(returnPhone, '-'), wrDate FROM %1 ORDER BY outpatNum");

class Archive : public ::testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        fx = std::make_unique<RecordsFixture>(GetParam(), QList<int> {});
        if (!fx->skipReason().isEmpty())
            GTEST_SKIP() << str(fx->skipReason());
        ASSERT_TRUE(fx->isValid()) << str(fx->error());
        const int a = fx->addPat(7, QStringLiteral("甲"), QStringLiteral("13800000001"));
        const int b = fx->addPat(8, QStringLiteral("乙"), QStringLiteral("13800000002"));
        // Seven visits of clinic 7 and three of clinic 8 in 2023, two in 2024.
        for (int i = 0; i < 7; ++i)
            fx->addVisit(0, 7, a, QStringLiteral("23%1_7").arg(i),
                QDateTime(QDate(2023, 1 + i, 28), QTime(9, 0)), i + 1, 1, QStringLiteral("12.5"),
                QStringLiteral("风寒"));
        for (int i = 0; i < 3; ++i)
            fx->addVisit(0, 8, b, QStringLiteral("23%1_8").arg(i),
                QDateTime(QDate(2023, 12, 31), QTime(23, 50 + i)));
        fx->addVisit(
            0, 7, a, QStringLiteral("24a_7"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 8);
        fx->addVisit(
            0, 8, b, QStringLiteral("24b_8"), QDateTime(QDate(2024, 3, 1), QTime(9, 0)), 4);
        before = fx->rows(kDump.arg(QStringLiteral("tcm.his_reg_a")));
        ASSERT_EQ(before.size(), 12);
    }

    ArchiveResult archive()
    {
        ArchiveOptions o;
        o.year = 2023;
        o.today = fx->clock.today();
        o.batchSize = 2;
        return archiveVisitYear(fx->settings, o);
    }

    // Live and archived rows together, as before the run.
    void expectEveryVisitOnceIn2023Archive()
    {
        const QStringList live = fx->rows(kDump.arg(QStringLiteral("tcm.his_reg_a")));
        const QStringList archived = fx->rows(kDump.arg(QStringLiteral("tcm_2023.his_reg_a")));
        EXPECT_EQ(live.size(), 2);
        EXPECT_EQ(archived.size(), 10);
        QStringList all = live + archived;
        all.sort();
        QStringList expected = before;
        expected.sort();
        EXPECT_EQ(all, expected);
    }

    std::unique_ptr<RecordsFixture> fx;
    QStringList before;
};

TEST_P(Archive, MovesAFinishedYearAndCreatesNextYearsArchive)
{
    const ArchiveResult r = archive();
    ASSERT_TRUE(r.ok) << str(r.error);
    EXPECT_EQ(r.moved, 10);
    EXPECT_EQ(r.batches, 6); // 4 of clinic 7, 2 of clinic 8
    expectEveryVisitOnceIn2023Archive();
    const auto years = VisitArchiveYears(*fx->db);
    ASSERT_TRUE(years);
    EXPECT_EQ(*years, (QList<int> { 2024, 2023 }));
    EXPECT_EQ(fx->count(QStringLiteral("tcm_2024.his_reg_a")), 0);
}

TEST_P(Archive, RunningTwiceChangesNothing)
{
    ASSERT_TRUE(archive().ok);
    const QStringList live = fx->rows(kDump.arg(QStringLiteral("tcm.his_reg_a")));
    const QStringList archived = fx->rows(kDump.arg(QStringLiteral("tcm_2023.his_reg_a")));
    const ArchiveResult again = archive();
    ASSERT_TRUE(again.ok) << str(again.error);
    EXPECT_EQ(again.moved, 0);
    EXPECT_EQ(fx->rows(kDump.arg(QStringLiteral("tcm.his_reg_a"))), live);
    EXPECT_EQ(fx->rows(kDump.arg(QStringLiteral("tcm_2023.his_reg_a"))), archived);
}

TEST_P(Archive, RefusesAYearThatHasNotEnded)
{
    ArchiveOptions o;
    o.year = 2024;
    o.today = fx->clock.today();
    const ArchiveResult r = archiveVisitYear(fx->settings, o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(fx->rows(kDump.arg(QStringLiteral("tcm.his_reg_a"))), before);
}

TEST_P(Archive, AStaleCopyGivesWayToTheLiveRow)
{
    // An earlier run copied a row, then the follow-up was saved on the live
    // row before that run could remove it.
    ArchiveOptions first;
    first.year = 2023;
    first.today = fx->clock.today();
    first.batchSize = 2;
    first.checkpoint = [](ArchivePoint p) { return p != ArchivePoint::PlacesReady; };
    EXPECT_FALSE(archiveVisitYear(fx->settings, first).ok); // creates the archive only
    fx->rows(QStringLiteral("SELECT 1")); // the clinic connection now sees it
    ASSERT_TRUE(fx->db->ExecSql(
        SqlStatement(
            "INSERT INTO tcm_2023.his_reg_a (outpatNum, shopId, patId, clinicTimes, "
            "returnPhone, wrDate) VALUES ('230_7', 7, 1, 1, 'old', '2023-01-28 09:00:00')"),
        true));
    ASSERT_TRUE(archive().ok);
    expectEveryVisitOnceIn2023Archive();
}

TEST_P(Archive, AnotherClinicsVisitNumberNeverTouchesAClinicsArchivedVisit)
{
    ASSERT_TRUE(archive().ok);
    const QString ofClinic7 = kDump.arg(QStringLiteral("tcm_2023.his_reg_a WHERE shopId = 7"));
    const QStringList archived7 = fx->rows(ofClinic7);
    ASSERT_EQ(archived7.size(), 7);
    // A visit of clinic 8 under the number of one of clinic 7's archived
    // visits (as rows of older versions may be).
    fx->addVisit(0, 8, 2, QStringLiteral("230_7"), QDateTime(QDate(2023, 5, 1), QTime(9, 0)));
    fx->rows(QStringLiteral("SELECT 1")); // no read left open on the clinic connection
    const ArchiveResult r = archive();
    ASSERT_TRUE(r.ok) << str(r.error);
    EXPECT_EQ(r.moved, 1);
    EXPECT_EQ(fx->rows(ofClinic7), archived7);
    EXPECT_EQ(fx->count(QStringLiteral("tcm_2023.his_reg_a")), 11);
}

TEST_P(Archive, ASecondRunSaysOneIsRunningAndChangesNothing)
{
    ArchiveResult second;
    ArchiveOptions o;
    o.year = 2023;
    o.today = fx->clock.today();
    o.checkpoint = [&](ArchivePoint p) {
        if (p == ArchivePoint::PlacesReady) {
            ArchiveOptions again = o;
            again.checkpoint = {};
            second = archiveVisitYear(fx->settings, again);
        }
        return true;
    };
    const ArchiveResult first = archiveVisitYear(fx->settings, o);
    ASSERT_TRUE(first.ok) << str(first.error);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.moved, 0);
    EXPECT_TRUE(second.error.contains(QLatin1String("another archive run is in progress")))
        << str(second.error);
    expectEveryVisitOnceIn2023Archive();
    // The lock goes with the run.
    EXPECT_TRUE(archive().ok);
}

INSTANTIATE_TEST_SUITE_P(Backends, Archive, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

// The central server, with the clinics on their own database logins.
class ArchiveCentral : public Archive
{
protected:
    // A raw connection of clinic `shop`'s login, for holding a transaction open.
    QSqlDatabase deskOf(int shop, const QString &name)
    {
        QString error;
        const InstallSettings mine = fx->clinicSettings(shop, &error);
        EXPECT_TRUE(error.isEmpty()) << str(error);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(mine.host);
        db.setPort(mine.port);
        db.setDatabaseName(mine.database);
        db.setUserName(mine.login);
        db.setPassword(mine.password);
        EXPECT_TRUE(db.open()) << str(db.lastError().text());
        return db;
    }
};

TEST_P(ArchiveCentral, AClinicWritesVisitNumbersOfItsOwnFormOnly)
{
    ASSERT_TRUE(fx->signInAsClinic(8)) << str(fx->error());
    auto insert = [&](const char *number) {
        return fx->clinicDb->ExecSql(
            SqlStatement("INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, "
                         "wrDate) VALUES (:n, 8, 2, 2, 1, '2023-05-01 09:00:00')")
                .bind(QStringLiteral(":n"), QString::fromUtf8(number)),
            true);
    };
    EXPECT_FALSE(insert("230128_00007090000")); // clinic 7's form
    EXPECT_FALSE(insert("230_7"));
    EXPECT_TRUE(insert("230501_00008090000"));
    EXPECT_FALSE(fx->clinicDb->ExecSql(
        SqlStatement("UPDATE tcm.his_reg_a SET outpatNum = '230128_00007090000' "
                     "WHERE outpatNum = '230501_00008090000'"),
        true));
    QStringList numbers = fx->rows(QStringLiteral(
        "SELECT outpatNum FROM tcm.his_reg_a WHERE shopId = 8 AND wrDate < '2024-01-01'"));
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList { QStringLiteral("230501_00008090000"), QStringLiteral("230_8"),
                           QStringLiteral("231_8"), QStringLiteral("232_8") }));
}

TEST_P(ArchiveCentral, AFollowUpCommittedWhileTheRunWaitsIsInTheArchive)
{
    fx->addVisit(0, 7, 1, QStringLiteral("230315_00007090000"),
        QDateTime(QDate(2023, 3, 15), QTime(9, 0)));
    fx->rows(QStringLiteral("SELECT 1"));
    {
        QSqlDatabase desk = deskOf(7, QStringLiteral("archive_desk7"));
        ASSERT_TRUE(desk.transaction());
        QSqlQuery note(desk);
        ASSERT_TRUE(note.exec(QStringLiteral(
            "UPDATE tcm.his_reg_a SET returnPhone = '好转' WHERE shopId = 7 "
            "AND outpatNum = '230315_00007090000'")))
            << str(note.lastError().text());
        ArchiveResult r;
        std::thread run([&] { r = archive(); });
        // The run reaches the visit being written and waits for it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool waiting = false;
        while (!waiting && std::chrono::steady_clock::now() < until) {
            waiting = fx->rows(QStringLiteral(
                          "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                          "current_database() AND wait_event_type = 'Lock'"))
                == QStringList { QStringLiteral("1") };
            if (!waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(waiting);
        ASSERT_TRUE(desk.commit());
        run.join();
        ASSERT_TRUE(r.ok) << str(r.error);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("archive_desk7"));
    EXPECT_EQ(fx->rows(QStringLiteral("SELECT returnPhone FROM tcm_2023.his_reg_a WHERE "
                                      "outpatNum = '230315_00007090000'")),
        QStringList { QStringLiteral("好转") });
    EXPECT_EQ(fx->count(QStringLiteral("tcm.his_reg_a")), 2);
}

INSTANTIATE_TEST_SUITE_P(Central, ArchiveCentral,
    ::testing::Values(InstallSettings::Backend::Postgres),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

struct KillCase
{
    ArchivePoint point;
    int batch;
};

// Kills run in a child process.
class ArchiveKilled
    : public ::testing::TestWithParam<std::tuple<InstallSettings::Backend, KillCase>>
{
};

TEST_P(ArchiveKilled, TheNextRunLeavesEveryVisitInExactlyOnePlace)
{
    const auto [backend, kill] = GetParam();
    RecordsFixture fx(backend, QList<int> {});
    if (!fx.skipReason().isEmpty())
        GTEST_SKIP() << str(fx.skipReason());
    ASSERT_TRUE(fx.isValid()) << str(fx.error());
    const int a = fx.addPat(7, QStringLiteral("甲"), QStringLiteral("13800000001"));
    for (int i = 0; i < 5; ++i)
        fx.addVisit(0, 7, a, QStringLiteral("23%1_7").arg(i),
            QDateTime(QDate(2023, 2 + i, 1), QTime(9, 0)));
    fx.addVisit(0, 7, a, QStringLiteral("24a_7"), QDateTime(QDate(2024, 1, 2), QTime(9, 0)));
    const QStringList before = fx.rows(kDump.arg(QStringLiteral("tcm.his_reg_a")));
    fx.db.reset(); // the program is not running meanwhile

    QProcess helper;
    helper.start(QStringLiteral(HS_ARCHIVE_HELPER),
        { fx.dir.path(), QStringLiteral("2023"), QString::number(int(kill.point)),
            QString::number(kill.batch) });
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);

    ArchiveOptions o;
    o.year = 2023;
    o.today = QDate(2024, 3, 5);
    o.batchSize = 2;
    const ArchiveResult r = archiveVisitYear(fx.settings, o);
    ASSERT_TRUE(r.ok) << str(r.error);

    fx.db = std::make_unique<TDMServer>(fx.settings, &fx.sink);
    const QStringList live = fx.rows(kDump.arg(QStringLiteral("tcm.his_reg_a")));
    const QStringList archived = fx.rows(kDump.arg(QStringLiteral("tcm_2023.his_reg_a")));
    EXPECT_EQ(live.size(), 1);
    EXPECT_EQ(archived.size(), 5);
    QStringList all = live + archived;
    all.sort();
    QStringList expected = before;
    expected.sort();
    EXPECT_EQ(all, expected);
}

INSTANTIATE_TEST_SUITE_P(Points, ArchiveKilled,
    ::testing::Combine(::testing::ValuesIn(allBackends()),
        ::testing::Values(KillCase { ArchivePoint::PlacesReady, 1 },
            KillCase { ArchivePoint::BatchCopied, 1 }, KillCase { ArchivePoint::BatchRemoved, 2 },
            KillCase { ArchivePoint::BatchCommitted, 1 },
            KillCase { ArchivePoint::BatchCommitted, 2 })));

} // namespace
