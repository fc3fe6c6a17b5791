#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/db/visit_row.h"
#include "tests/schema/schema_test_support.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_installation.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace hs::test {
namespace {

NewVisitRow visitOf(const char *shopId)
{
    NewVisitRow row;
    row.shopId = QString::fromUtf8(shopId);
    row.patId = QStringLiteral("7");
    row.drId = QStringLiteral("3");
    row.clinicTimes = QStringLiteral("1");
    return row;
}

class VisitRow : public ::testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        ProvisionOptions o;
        o.knowledgeDir.clear();
        inst = std::make_unique<ProvisionedInstallation>(GetParam(), o);
        if (!inst->skipReason().isEmpty())
            GTEST_SKIP() << str(inst->skipReason());
        ASSERT_TRUE(inst->result().ok) << str(inst->result().error);
        db = std::make_unique<TDMServer>(inst->settings(), &sink);
        // A visit names a patient and a doctor of its own clinic.
        for (const char *sql : { "INSERT INTO tcm.shop (id, name, tel) VALUES (12, '测馆', '1')",
                 "INSERT INTO tcm.pat (PatId, shopId, name) VALUES (7, 12, '甲'), (8, 12, '乙'), "
                 "(9, 12, '丙')",
                 "INSERT INTO tcm.[user] (id, shopId, name, userid) VALUES (3, 12, '医师', '3')" })
            ASSERT_TRUE(db->ExecSql(SqlStatement(sql), true)) << sql;
    }

    QStringList numbers()
    {
        QStringList out;
        QSqlQuery *q
            = db->GetDB(SqlStatement("SELECT outpatNum FROM tcm.his_reg_a WHERE shopId = 12 "
                                     "ORDER BY outpatNum"),
                true);
        while (q && q->next())
            out.append(q->value(0).toString());
        return out;
    }

    const QDateTime at { QDate(2024, 3, 5), QTime(14, 7, 9) };
    const NewVisitRow row = visitOf("12");
    std::unique_ptr<ProvisionedInstallation> inst;
    RecordingSink sink;
    std::unique_ptr<TDMServer> db;
};

TEST_P(VisitRow, GetsTheNumberOfItsSecond)
{
    EXPECT_EQ(str(CreateVisitRow(*db, row, at)), "240305_00012140709");
    EXPECT_EQ(numbers(), QStringList { QStringLiteral("240305_00012140709") });
}

TEST_P(VisitRow, ASecondVisitInTheSameSecondTakesTheNextFreeSecond)
{
    // Another workstation registered the next second already.
    ASSERT_TRUE(db->ExecSql(SqlStatement("INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId) "
                                         "VALUES ('240305_00012140710', 12, 8)"),
        true));
    EXPECT_EQ(str(CreateVisitRow(*db, row, at)), "240305_00012140709");
    EXPECT_EQ(str(CreateVisitRow(*db, row, at)), "240305_00012140711");
    EXPECT_EQ(numbers().size(), 3);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_P(VisitRow, ATakenNumberCanNeverBeWrittenTwice)
{
    ASSERT_FALSE(CreateVisitRow(*db, row, at).isEmpty());
    EXPECT_FALSE(db->ExecSql(SqlStatement("INSERT INTO tcm.his_reg_a (outpatNum, shopId, patId) "
                                          "VALUES ('240305_00012140709', 12, 9)"),
        true));
    // The visit save updates by number: it reaches exactly one row.
    const QString second = CreateVisitRow(*db, row, at);
    ASSERT_TRUE(db->ExecSql(SqlStatement("UPDATE tcm.his_reg_a SET tcmDisease = :d "
                                         "WHERE shopId = 12 AND outpatNum = :n")
                                .bind(QStringLiteral(":d"), QStringLiteral("风寒表证"))
                                .bind(QStringLiteral(":n"), second),
        true));
    QSqlQuery *q = db->GetDB(SqlStatement("SELECT COUNT(*) FROM tcm.his_reg_a WHERE shopId = 12 "
                                          "AND tcmDisease = :d")
                                 .bind(QStringLiteral(":d"), QStringLiteral("风寒表证")),
        true);
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(q->value(0).toInt(), 1);
}

TEST_P(VisitRow, AVisitSaveWithoutARowWritesItsConsultation)
{
    NewVisitRow save = row;
    save.withConsultation = true;
    save.tcmDisease = QStringLiteral("风寒表证");
    save.symIds = QStringLiteral("123,456");
    save.prContent = QStringLiteral("&&");
    save.fee = 50;
    const QString number = CreateVisitRow(*db, save, at);
    ASSERT_FALSE(number.isEmpty());
    QSqlQuery *q = db->GetDB(SqlStatement("SELECT tcmDisease, symIds, prContent, fee, clinicTimes, "
                                          "drId, patId FROM tcm.his_reg_a WHERE shopId = 12 "
                                          "AND outpatNum = :n")
                                 .bind(QStringLiteral(":n"), number),
        true);
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(str(q->value(0).toString()), "风寒表证");
    EXPECT_EQ(str(q->value(1).toString()), "123,456");
    EXPECT_EQ(str(q->value(2).toString()), "&&");
    EXPECT_DOUBLE_EQ(q->value(3).toDouble(), 50.0);
    EXPECT_EQ(q->value(4).toInt(), 1);
    EXPECT_EQ(q->value(5).toInt(), 3);
    EXPECT_EQ(q->value(6).toInt(), 7);
}

TEST_P(VisitRow, TheVisitTimeIsTheClocksWhateverTheServersZone)
{
    // A pooled server connection may come with another session's zone: the
    // stored time must still be the desk's, the one its number is made of and
    // the "visited today" checks compare with.
    if (GetParam() == InstallSettings::Backend::Postgres) {
        QSqlQuery *q = db->GetDB(
            SqlStatement("SELECT set_config('TimeZone', 'Pacific/Kiritimati', false)"), true);
        ASSERT_TRUE(q && q->next());
        q->finish();
    }
    NewVisitRow save = row;
    save.withConsultation = true;
    for (const NewVisitRow &r : { row, save }) {
        const QString number = CreateVisitRow(*db, r, at);
        ASSERT_FALSE(number.isEmpty());
        QSqlQuery *q = db->GetDB(SqlStatement("SELECT wrDate FROM tcm.his_reg_a "
                                              "WHERE shopId = 12 AND outpatNum = :n")
                                     .bind(QStringLiteral(":n"), number),
            true);
        ASSERT_TRUE(q && q->next());
        EXPECT_EQ(str(sqlDateTime(q->value(0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
            "2024-03-05 14:07:09")
            << str(number);
        q->finish();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, VisitRow, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

TEST(VisitRowFailure, ReturnsNoNumberWhenTheServerIsGone)
{
    TempProgramDir dir;
    InstallSettings s;
    s.programDir = dir.path();
    s.backend = InstallSettings::Backend::Postgres;
    s.host = QStringLiteral("127.0.0.1");
    s.port = 1;
    s.database = QStringLiteral("none");
    s.login = QStringLiteral("none");
    s.keyText = QStringLiteral("abcdefghijklmnopqrstuvw");
    RecordingSink sink;
    TDMServer db(s, &sink);
    EXPECT_TRUE(CreateVisitRow(db, visitOf("1"), QDateTime::currentDateTime()).isEmpty());
    // The failed query has told the user; nothing more is said.
    EXPECT_EQ(sink.count(QStringLiteral("网络异常，获取数据失败")), 1);
}

} // namespace
} // namespace hs::test
