// The clinic's figures on both backends, against counts made by hand from a
// fixture of known visits: this year's table and an archive, an empty visit,
// orders of every kind, and another clinic whose visits must never count.
#include "admin/core/clinic_stats.h"
#include "tests/records/records_fixture.h"
#include "tests/support/test_installation.h"

#include <gtest/gtest.h>

using namespace hs;
using namespace hs::test;

namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

TAlieaseList herbCatalogue()
{
    TAlieaseList list;
    for (const auto &[id, name] : {std::pair{"5", "麻黄"}, std::pair{"7", "甘草"}}) {
        TAliease a;
        a.id = id;
        a.classId = "1";
        a.name = name;
        a.units = "g";
        list.push_back(a);
    }
    return list;
}

class ClinicStatsTest : public ::testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        fx = std::make_unique<RecordsFixture>(GetParam());
        if (!fx->skipReason().isEmpty())
            GTEST_SKIP() << str(fx->skipReason());
        ASSERT_TRUE(fx->isValid()) << str(fx->error());
        const int wang = fx->addPat(7, QStringLiteral("王秀英"), QStringLiteral("13800000001"));
        const int li = fx->addPat(7, QStringLiteral("李明"), QStringLiteral("13800000002"));
        const int other = fx->addPat(8, QStringLiteral("张三"), QStringLiteral("13800000003"));
        // Registered on days of the period: two in clinic 7, one in clinic 8.
        setPatDay(wang, QStringLiteral("2024-03-04 08:00:00"));
        setPatDay(li, QStringLiteral("2024-03-05 08:30:00"));
        setPatDay(other, QStringLiteral("2024-03-05 08:30:00"));

        const auto at = [](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
        // Each visit holds the fixture's herbal order: 麻黄 10 g at 0.5 and
        // 甘草 2 g at 0.2, 3 doses (16.20 yuan).
        ASSERT_GT(fx->addVisit(2023, 7, wang, QStringLiteral("7-2023"), at(2023, 12, 30, 9), 1, 1,
                               QStringLiteral("10"), QStringLiteral("风寒束表证")), 0);
        ASSERT_GT(fx->addVisit(0, 7, wang, QStringLiteral("7-a"), at(2024, 3, 4, 10), 2, 1,
                               QStringLiteral("20"), QStringLiteral("感冒，风寒束表证")), 0);
        ASSERT_GT(fx->addVisit(0, 7, li, QStringLiteral("7-b"), at(2024, 3, 5, 9), 1, 1,
                               QStringLiteral("30.5"), QStringLiteral("风寒束表证")), 0);
        ASSERT_GT(fx->addVisit(0, 7, li, QStringLiteral("7-c"), at(2024, 3, 5, 11), 2, 1,
                               QStringLiteral("0")), 0);
        // Outside the period, and another clinic's visit on a day of it.
        ASSERT_GT(fx->addVisit(0, 7, li, QStringLiteral("7-d"), at(2024, 3, 6, 9), 3, 1,
                               QStringLiteral("40"), QStringLiteral("风寒束表证")), 0);
        ASSERT_GT(fx->addVisit(0, 8, other, QStringLiteral("8-a"), at(2024, 3, 5, 10), 1, 2,
                               QStringLiteral("999"), QStringLiteral("风寒束表证")), 0);
        // 7-b also has patent medicines (2 boxes at 12.50) and a treatment
        // (2 at 7); 7-c is a registration without a consultation (未诊).
        exec(QStringLiteral("UPDATE tcm.his_reg_a SET prContent = :v WHERE outpatNum = '7-b'"),
             QStringLiteral("1|5,10,0.5|7,2,0.2|3,水煎服,每日2次,饭后,先煎&&4|301,2,7|针刺"
                            "&3|90,4,片,口服,每日3次,饭后,2,盒,12.5"));
        exec(QStringLiteral("UPDATE tcm.his_reg_a SET symIds = '', prContent = :v "
                            "WHERE outpatNum = '7-c'"),
             QStringLiteral("&&"));
    }

    void setPatDay(int patId, const QString &when)
    {
        SqlStatement st(QStringLiteral("UPDATE tcm.pat SET wrDate = :w WHERE PatId = :p"));
        st.bind(QStringLiteral(":w"), when).bind(QStringLiteral(":p"), patId);
        ASSERT_TRUE(fx->db->ExecSql(st, true));
    }
    void exec(const QString &sql, const QString &value)
    {
        SqlStatement st(sql);
        st.bind(QStringLiteral(":v"), value);
        ASSERT_TRUE(fx->db->ExecSql(st, true));
    }
    ClinicStats read(const QString &shop, QDate from, QDate to, StatsStep step)
    {
        const auto s = GetClinicStats(*fx->db, shop, herbs, {from, to, step});
        EXPECT_TRUE(s.has_value()) << str(fx->sink.texts().join(u'/'));
        return s.value_or(ClinicStats{});
    }

    std::unique_ptr<RecordsFixture> fx;
    TAlieaseList herbs = herbCatalogue();
};

TEST_P(ClinicStatsTest, MonthsAcrossTheArchiveCountOnlyThisClinic)
{
    const ClinicStats s = read(QStringLiteral("7"), QDate(2023, 12, 1), QDate(2024, 3, 5),
                               StatsStep::Month);
    ASSERT_EQ(s.buckets.size(), 4);
    EXPECT_EQ(str(s.buckets[0].label), "23年12月");
    EXPECT_EQ(s.buckets[0].visits, 1);
    EXPECT_EQ(s.buckets[0].feeFen, 1000);
    EXPECT_EQ(s.buckets[1].visits + s.buckets[2].visits, 0);
    EXPECT_EQ(s.buckets[3].visits, 3);
    EXPECT_EQ(s.buckets[3].seen, 2);
    EXPECT_EQ(s.buckets[3].newPatients, 2);
    EXPECT_EQ(s.buckets[3].feeFen, 5050);
    EXPECT_EQ(s.visits, 4);
    EXPECT_EQ(s.seen, 3);
    EXPECT_EQ(s.newPatients, 2);
    EXPECT_EQ(s.feeFen, 6050);
    // Three herbal orders of 16.20; 2 x 12.50 patent; 2 x 7 treatment.
    EXPECT_EQ(s.herbalFen, 4860);
    EXPECT_EQ(s.patentFen, 2500);
    EXPECT_EQ(s.treatmentFen, 1400);
    ASSERT_EQ(s.doctors.size(), 1);
    EXPECT_EQ(str(s.doctors[0].drId), "1");
    EXPECT_EQ(s.doctors[0].visits, 4);
    EXPECT_EQ(s.doctors[0].feeFen, 6050);
    ASSERT_EQ(s.diagnoses.size(), 2);
    EXPECT_EQ(str(s.diagnoses[0].name), "风寒束表证");
    EXPECT_EQ(s.diagnoses[0].count, 3);
    EXPECT_EQ(str(s.diagnoses[1].name), "感冒");
    ASSERT_EQ(s.herbUse.size(), 2);
    EXPECT_EQ(str(s.herbUse[0].name), "麻黄");
    EXPECT_EQ(s.herbUse[0].quantityE4, 90 * 10000); // 10 g x 3 doses x 3 visits
    EXPECT_EQ(s.herbUse[0].visits, 3);
    EXPECT_EQ(str(s.herbUse[0].unit), "g");
    EXPECT_EQ(s.herbUse[1].quantityE4, 18 * 10000);
}

TEST_P(ClinicStatsTest, AnotherClinicSeesOnlyItsOwnVisit)
{
    const ClinicStats s = read(QStringLiteral("8"), QDate(2024, 3, 1), QDate(2024, 3, 31),
                               StatsStep::Day);
    EXPECT_EQ(s.visits, 1);
    EXPECT_EQ(s.feeFen, 99900);
    EXPECT_EQ(s.newPatients, 1);
    ASSERT_EQ(s.doctors.size(), 1);
    EXPECT_EQ(str(s.doctors[0].drId), "2");
}

TEST_P(ClinicStatsTest, DaysAndWeeksCutThePeriod)
{
    const ClinicStats days = read(QStringLiteral("7"), QDate(2024, 3, 4), QDate(2024, 3, 6),
                                  StatsStep::Day);
    ASSERT_EQ(days.buckets.size(), 3);
    EXPECT_EQ(days.buckets[0].visits, 1);
    EXPECT_EQ(days.buckets[1].visits, 2);
    EXPECT_EQ(days.buckets[1].seen, 1);
    EXPECT_EQ(days.buckets[2].visits, 1); // the last day is included
    EXPECT_EQ(days.feeFen, 2000 + 3050 + 4000);

    // 2024-03-04 is a Monday: one week from it, the Sunday before another.
    const ClinicStats weeks = read(QStringLiteral("7"), QDate(2024, 3, 3), QDate(2024, 3, 6),
                                   StatsStep::Week);
    ASSERT_EQ(weeks.buckets.size(), 2);
    EXPECT_EQ(weeks.buckets[0].start, QDate(2024, 2, 26));
    EXPECT_EQ(weeks.buckets[0].visits, 0);
    EXPECT_EQ(weeks.buckets[1].visits, 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, ClinicStatsTest, ::testing::ValuesIn(allBackends()),
                         backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

TEST(ClinicStatsText, MoneyAndCsv)
{
    EXPECT_EQ(str(FenText(0)), "0.00");
    EXPECT_EQ(str(FenText(5)), "0.05");
    EXPECT_EQ(str(FenText(123450)), "1234.50");
    EXPECT_EQ(str(FenText(-250)), "-2.50");

    ClinicStats s;
    s.query = {QDate(2024, 3, 1), QDate(2024, 3, 1), StatsStep::Day};
    s.buckets = StatsBuckets(s.query);
    s.buckets[0].visits = 2;
    s.buckets[0].seen = 1;
    s.buckets[0].feeFen = 1250;
    s.diagnoses.append({QString(), QStringLiteral("咳嗽, 痰多"), 1});
    const QByteArray bytes = StatsCsv(s, QStringLiteral("衡素示范中医馆"));
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")); // spreadsheet programs then read UTF-8
    const QString csv = QString::fromUtf8(bytes);
    EXPECT_TRUE(csv.contains(QStringLiteral("2024-03-01,2,1,1,0,12.50\n")));
    // A name holding the separator stays one field.
    EXPECT_TRUE(csv.contains(QStringLiteral("\"咳嗽, 痰多\",1\n")));
}

} // namespace
