// Registration, visit list and record history on both backends: the rows
// they write and read, the clinic they stay in, and the archives of earlier years.
#include "data/db/dmserver.h"
#include "data/db/sql_values.h"
#include "data/schema/provision.h"
#include "records/core/med_history.h"
#include "records/core/med_record_text.h"
#include "records/core/reg_service.h"
#include "records/core/visit_list.h"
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

QDateTime at(int y, int m, int d, int h = 9, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class RecordsCore : public ::testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        fx = std::make_unique<RecordsFixture>(GetParam());
        if (!fx->skipReason().isEmpty())
            GTEST_SKIP() << str(fx->skipReason());
        ASSERT_TRUE(fx->isValid()) << str(fx->error());
    }
    std::unique_ptr<RecordsFixture> fx;
};

TEST_P(RecordsCore, ANamesakeBecomesANewPatientWithItsOwnFirstVisit)
{
    const int older = fx->addPat(7, QStringLiteral("张三"), QStringLiteral("13812345678"));
    // More visit rows than patients, so a visit id taken for a patient id shows.
    fx->addVisit(0, 7, older, QStringLiteral("240101_00007090000"), at(2024, 1, 1), 4);
    fx->addVisit(0, 7, older, QStringLiteral("240102_00007090000"), at(2024, 1, 2), 5);
    PatInput in { QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("40"),
        QStringLiteral("13812345678"), QStringLiteral("城南路1号") };
    // As the registration window runs it: on the clinic's own database login.
    ASSERT_TRUE(fx->signInAsClinic(7)) << str(fx->error());
    const RegResult r = RegisterNewPat(fx->ctx(), in);
    ASSERT_TRUE(r.ok) << str(fx->sink.texts().join(u','));
    EXPECT_GT(r.patId, older);
    EXPECT_EQ(fx->count(QStringLiteral("tcm.pat")), 2);
    EXPECT_EQ(fx->rows(QStringLiteral("SELECT patId, clinicTimes, drId FROM tcm.his_reg_a "
                                      "WHERE outpatNum = '%1'")
                           .arg(r.outpatNum)),
        QStringList { QStringLiteral("%1|1|1").arg(r.patId) });
    EXPECT_TRUE(fx->sink.texts().isEmpty());
}

struct BadInput
{
    const char *tel;
    const char *age;
    const char *message;
};

class RegChecks : public ::testing::TestWithParam<std::tuple<InstallSettings::Backend, BadInput>>
{
};

TEST_P(RegChecks, ABadPhoneOrAgeWritesNothing)
{
    RecordsFixture fx(std::get<0>(GetParam()));
    if (!fx.skipReason().isEmpty())
        GTEST_SKIP() << str(fx.skipReason());
    ASSERT_TRUE(fx.isValid()) << str(fx.error());
    ASSERT_TRUE(fx.signInAsClinic(7)) << str(fx.error());
    const BadInput &c = std::get<1>(GetParam());
    PatInput in { QStringLiteral("李四"), QStringLiteral("女"), QString::fromUtf8(c.age),
        QString::fromUtf8(c.tel), QString() };
    EXPECT_FALSE(RegisterNewPat(fx.ctx(), in).ok);
    EXPECT_EQ(fx.sink.texts(), QStringList { QString::fromUtf8(c.message) });
    EXPECT_EQ(fx.count(QStringLiteral("tcm.pat")), 0);
    EXPECT_EQ(fx.count(QStringLiteral("tcm.his_reg_a")), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegChecks,
    ::testing::Combine(::testing::ValuesIn(allBackends()),
        ::testing::Values(BadInput { "123456", "30", "电话号码为7位、8位或11位" },
            BadInput { "1381234567x", "30", "电话只能填写数字" },
            BadInput { "13812345678", "-5", "年龄只能填写数字" },
            BadInput { "13812345678", "121", "年龄不能大于120岁" })));

TEST_P(RecordsCore, VisitsOfLastYearsArchiveCountAndShowAsTheirOwnCards)
{
    const int pat = fx->addPat(7, QStringLiteral("王五"), QStringLiteral("13900001111"));
    fx->addVisit(2023, 7, pat, QStringLiteral("230601_00007090000"), at(2023, 6, 1), 1);
    fx->addVisit(2023, 7, pat, QStringLiteral("231101_00007090000"), at(2023, 11, 1), 2);
    fx->addVisit(0, 7, pat, QStringLiteral("240201_00007090000"), at(2024, 2, 1), 3);
    ASSERT_TRUE(fx->signInAsClinic(7)) << str(fx->error());

    const auto now = GetMedLst(fx->ctx(), pat, 2024);
    ASSERT_TRUE(now);
    ASSERT_EQ(now->size(), 1);
    EXPECT_EQ(now->at(0).year, 0);

    EXPECT_EQ(str(GetClinicTimes(*fx->db, QStringLiteral("7"), QString::number(pat))), "4");
    const RegResult r = RegisterVisit(fx->ctx(), pat);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(fx->rows(QStringLiteral("SELECT clinicTimes FROM tcm.his_reg_a WHERE outpatNum = "
                                      "'%1'")
                           .arg(r.outpatNum)),
        QStringList { QStringLiteral("4") });

    const auto last = GetMedLst(fx->ctx(), pat, 2023);
    ASSERT_TRUE(last);
    ASSERT_EQ(last->size(), 2);
    EXPECT_EQ(str(last->at(0).outpatNum), "231101_00007090000");
    EXPECT_EQ(last->at(0).year, 2023);
    const auto record = GetMed1(fx->ctx(), last->at(0));
    ASSERT_TRUE(record);
    EXPECT_EQ(str(record->Name), "王五");
    EXPECT_EQ(str(record->tel), "13900001111");

    // A year without an archive has no visits, and says nothing about the network.
    fx->sink.clear();
    const auto older = GetMedLst(fx->ctx(), pat, 2021);
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->isEmpty());
    EXPECT_TRUE(fx->sink.texts().isEmpty());
}

TEST_P(RecordsCore, AFollowUpOnLastYearsCardChangesTheArchiveRow)
{
    const int pat = fx->addPat(7, QStringLiteral("王五"), QStringLiteral("13900001111"));
    fx->addVisit(2023, 7, pat, QStringLiteral("230601_00007090000"), at(2023, 6, 1));
    // A live row with the same id must stay untouched.
    fx->addVisit(0, 7, pat, QStringLiteral("240201_00007090000"), at(2024, 2, 1));
    ASSERT_TRUE(fx->signInAsClinic(7)) << str(fx->error());
    const auto cards = GetMedLst(fx->ctx(), pat, 2023);
    ASSERT_TRUE(cards && cards->size() == 1);
    EXPECT_TRUE(SaveReturnPhone(fx->ctx(), cards->first(), QStringLiteral("好转")));
    EXPECT_EQ(fx->rows(QStringLiteral("SELECT returnPhone FROM tcm_2023.his_reg_a")),
        QStringList { QStringLiteral("好转") });
    EXPECT_EQ(fx->rows(QStringLiteral("SELECT COALESCE(returnPhone, '') FROM tcm.his_reg_a")),
        QStringList { QString() });

    // A card whose row has gone saves nothing and says so.
    MedCard gone = cards->first();
    gone.medId += 1000;
    EXPECT_FALSE(SaveReturnPhone(fx->ctx(), gone, QStringLiteral("痊愈")));
}

TEST_P(RecordsCore, TheRecordShowsWhatTheDoctorConfirmedForThatVisitOnly)
{
    const int pat = fx->addPat(7, QStringLiteral("王五"), QStringLiteral("13900001111"));
    const QString moved = QStringLiteral("231101_00007090000");
    fx->addVisit(2023, 7, pat, moved, at(2023, 11, 1));
    fx->addVisit(0, 7, pat, QStringLiteral("240201_00007090000"), at(2024, 2, 1));
    // The confirmations stay in the live table when their visit is archived;
    // another clinic's row under the same number is not ours.
    const auto override = [&](int shop, const QString &number, const QDateTime &when, const char *who,
                              const char *finding) {
        SqlStatement st("INSERT INTO tcm.visit_override (shopId, outpatNum, confirmedAt, userName, finding) "
                        "VALUES (:shop, :num, :at, :who, :finding)");
        st.bind(":shop", shop).bind(":num", number).bind(":at", SqlDateTime(when))
            .bind(":who", QString::fromUtf8(who)).bind(":finding", QString::fromUtf8(finding));
        ASSERT_TRUE(fx->db->ExecSql(st, true));
    };
    override(7, moved, at(2023, 11, 1, 9, 5), "李医生", "十九畏：丁香 与 郁金");
    override(7, moved, at(2023, 11, 1, 9, 4), "李医生", "十八反：甘草 与 甘遂");
    override(8, moved, at(2023, 11, 1, 9, 6), "外院", "孕妇禁用：麝香");
    ASSERT_TRUE(fx->signInAsClinic(7)) << str(fx->error());

    const auto cards = GetMedLst(fx->ctx(), pat, 2023);
    ASSERT_TRUE(cards && cards->size() == 1);
    const auto record = GetMed1(fx->ctx(), cards->first());
    ASSERT_TRUE(record);
    const QString text = MedRecordText(*record, {}, {});
    EXPECT_TRUE(text.endsWith(QStringLiteral("【用药确认】\n"
                                             "2023-11-01 09:04 李医生 仍然使用：十八反：甘草 与 甘遂\n"
                                             "2023-11-01 09:05 李医生 仍然使用：十九畏：丁香 与 郁金")))
        << str(text);

    const auto now = GetMedLst(fx->ctx(), pat, 2024);
    ASSERT_TRUE(now && now->size() == 1);
    const auto plain = GetMed1(fx->ctx(), now->first());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(MedRecordText(*plain, {}, {}).contains(QStringLiteral("用药确认")));
}

TEST_P(RecordsCore, TwoClinicsNeverSeeEachOthersPatientsOrVisits)
{
    const int ours = fx->addPat(7, QStringLiteral("赵六"), QStringLiteral("13700005678"));
    const int theirs = fx->addPat(8, QStringLiteral("赵七"), QStringLiteral("13600005678"));
    fx->addVisit(0, 7, ours, QStringLiteral("240305_00007090000"), at(2024, 3, 5));
    fx->addVisit(0, 8, theirs, QStringLiteral("240305_00008090000"), at(2024, 3, 5));
    fx->addVisit(2023, 8, theirs, QStringLiteral("230305_00008090000"), at(2023, 3, 5));

    const auto byName = SearchRegPat(fx->ctx(), RegMatchBy::NamePrefix, QStringLiteral("赵"));
    ASSERT_TRUE(byName);
    ASSERT_EQ(byName->size(), 1);
    EXPECT_EQ(byName->first().PatId, ours);
    const auto byTel = SearchRegPat(fx->ctx(), RegMatchBy::Tel1, QStringLiteral("5678"));
    ASSERT_TRUE(byTel && byTel->size() == 1);

    for (const QString &search : { QString(), QStringLiteral("5678"), QStringLiteral("赵") }) {
        const auto list = GetRegList(fx->ctx(), { QDate(2024, 3, 5), search, {}, {} });
        ASSERT_TRUE(list);
        ASSERT_EQ(list->rows.size(), 1) << str(search);
        EXPECT_EQ(list->rows.first().PatId, ours);
    }
    // Their patient's cards and rows stay closed to us, whatever id we try.
    const auto cards = GetMedLst(fx->ctx(), theirs, 2024);
    ASSERT_TRUE(cards);
    EXPECT_TRUE(cards->isEmpty());
    const auto theirCards = GetMedLst(fx->ctx(QStringLiteral("8")), theirs, 2023);
    ASSERT_TRUE(theirCards && theirCards->size() == 1);
    EXPECT_FALSE(GetMed1(fx->ctx(), theirCards->first()));
    EXPECT_FALSE(SaveReturnPhone(fx->ctx(), theirCards->first(), QStringLiteral("痊愈")));
    EXPECT_FALSE(RegisterVisit(fx->ctx(), theirs).ok);
}

TEST_P(RecordsCore, TheDayListsInTimeOrderAndTotalsTheWholeDay)
{
    const int pat = fx->addPat(7, QStringLiteral("孙八"), QStringLiteral("13500002222"));
    // 105 visits, entered out of order; each fee 10.5.
    for (int i = 0; i < 105; ++i) {
        const int minute = (i * 37) % 105;
        fx->addVisit(0, 7, pat,
            QStringLiteral("240305_00007%1").arg(minute, 6, 10, QLatin1Char('0')),
            at(2024, 3, 5, 8 + minute / 60, minute % 60), 1, 1, QStringLiteral("10.5"));
    }
    fx->addVisit(0, 7, pat, QStringLiteral("240304_00007090000"), at(2024, 3, 4), 1, 1,
        QStringLiteral("99"));
    const auto list = GetRegList(fx->ctx(), { QDate(2024, 3, 5), QString(), {}, {} });
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows.size(), kVisitListRows);
    for (qsizetype i = 1; i < list->rows.size(); ++i)
        EXPECT_LE(list->rows.at(i - 1).wrDate, list->rows.at(i).wrDate);
    EXPECT_EQ(list->totalCount, 105);
    EXPECT_EQ(list->total.Fen(), 110250);
    EXPECT_EQ(str(FeeHeading(list->total)), "费用(合计:1103)");
    // A digit start of any length but four lists nothing.
    const auto partial = GetRegList(fx->ctx(), { QDate(2024, 3, 5), QStringLiteral("13"), {}, {} });
    ASSERT_TRUE(partial);
    EXPECT_TRUE(partial->rows.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsCore, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

// ---- rules without a database ---------------------------------------------

struct CurrentCase
{
    int year;
    QDateTime wrDate;
    int drId;
    bool current;
};

TEST(MayBecomeCurrent, OnlyTodaysLiveVisitOfTheSignedInUser)
{
    const QDate today(2024, 3, 5);
    const CurrentCase cases[] = {
        { 0, at(2024, 3, 5), 1, true }, { 0, at(2024, 3, 5), 2, false }, // another doctor's
        { 0, at(2024, 3, 5), 0, false }, // nobody's
        { 0, at(2024, 2, 5), 1, false }, // last month
        { 2023, at(2024, 3, 5), 1, false }, // an archived row
    };
    for (const CurrentCase &c : cases)
        EXPECT_EQ(MayBecomeCurrent(c.year, c.wrDate, c.drId, QStringLiteral("1"), today), c.current)
            << c.year << " " << str(c.wrDate.toString()) << " " << c.drId;
}

TEST(VisitSearch, HowTheSearchTextIsRead)
{
    EXPECT_EQ(VisitSearchKindOf(QString()), VisitSearchKind::Day);
    EXPECT_EQ(VisitSearchKindOf(QStringLiteral("1234")), VisitSearchKind::Tel1);
    EXPECT_EQ(VisitSearchKindOf(QStringLiteral("12345")), VisitSearchKind::Nothing);
    EXPECT_EQ(VisitSearchKindOf(QStringLiteral("12a4")), VisitSearchKind::Nothing);
    EXPECT_EQ(VisitSearchKindOf(QStringLiteral("张")), VisitSearchKind::Name);
}

TEST(MedRecordText, GroupsFormulasAndAcupuncture)
{
    TAlieaseList aliases;
    auto alias = [&](const char *type, const char *id, const char *name) {
        TAliease a;
        a.types = type;
        a.id = id;
        a.name = name;
        a.stdTag = "1";
        aliases.push_back(a);
    };
    alias("1", "12", "头痛");
    alias("1", "301", "舌红");
    alias("2", "7", "风寒束表");
    alias("4", "30", "合谷");
    TAlieaseList herbs;
    TAliease herb;
    herb.id = "5";
    herb.classId = "1";
    herb.name = "麻黄";
    herbs.push_back(herb);

    EXPECT_EQ(str(GetSymBySymIds(aliases, QStringLiteral("1,12,0|5,301,0|10,7,0"))),
        "【症状】\n头痛\n【舌象】\n舌红\n【诊断/辩证】\n风寒束表");
    EXPECT_EQ(str(GetSymBySymIds(aliases, QStringLiteral("5,301,0"))), "\n【舌象】\n舌红");
    EXPECT_EQ(str(GetItems(aliases, herbs,
                  QStringLiteral("1|5,10,0.5|3,水煎服,每日2次,饭后,先煎&4|30,1,5|平补平泻"))),
        "【方剂】\n麻黄 10g\n3剂，水煎服，每日2次，饭后，先煎\n【取穴】\n合谷 "
        "1次\n【操作方法】\n平补平泻");
    // An empty usage field leaves no comma behind ("睡前服，").
    EXPECT_EQ(str(GetItems(aliases, herbs, QStringLiteral("1|5,10,0.5|7,水煎服,每日2次,睡前服,"))),
        "【方剂】\n麻黄 10g\n7剂，水煎服，每日2次，睡前服");
    EXPECT_EQ(str(GetItems(aliases, herbs, QStringLiteral("4|30,2,5|留针"))),
        "\n【取穴】\n合谷 2次\n【操作方法】\n留针");
}

} // namespace

namespace {

class RecordsCoreDemo : public ::testing::TestWithParam<InstallSettings::Backend>
{
};

// The demo installation shows something in every record window: patients
// with visits today, earlier this year and in last year's archive.
TEST_P(RecordsCoreDemo, TheDemoClinicHasVisitsThisYearAndInLastYearsArchive)
{
    const InstallSettings::Backend backend = GetParam();
    if (backend == InstallSettings::Backend::Postgres && !PgTestDatabase::skipReason().isEmpty())
        GTEST_SKIP() << str(PgTestDatabase::skipReason());
    TempProgramDir dir;
    std::unique_ptr<PgTestDatabase> pg;
    InstallSettings requested;
    requested.programDir = dir.path();
    if (backend == InstallSettings::Backend::Postgres) {
        pg = std::make_unique<PgTestDatabase>(QStringList());
        ASSERT_TRUE(pg->isValid()) << str(pg->error());
        requested = pg->settings(dir.path());
        requested.keyText.clear();
    }
    requested.backend = backend;
    ProvisionOptions options;
    options.demo = true;
    options.today = QDate(2024, 3, 5);
    const ProvisionResult r = provisionInstallation(requested, options);
    ASSERT_TRUE(r.ok) << str(r.error);
    RecordingSink sink;
    TDMServer db(r.settings, &sink);
    const Cipher cipher(r.settings.keyText);
    FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59)));
    RecordsContext ctx { &db, &cipher, &clock, &sink, QString::number(r.demo->shopId),
        QStringLiteral("0") };
    const auto today = GetRegList(ctx, { QDate(2024, 3, 5), QString(), {}, {} });
    ASSERT_TRUE(today);
    EXPECT_EQ(today->rows.size(), 3);
    const auto found = GetRegList(ctx, { QDate(2024, 3, 5), QStringLiteral("王秀英"), {}, {} });
    ASSERT_TRUE(found && !found->rows.isEmpty());
    const int pat = found->rows.first().PatId;
    const auto thisYear = GetMedLst(ctx, pat, 2024);
    const auto lastYear = GetMedLst(ctx, pat, 2023);
    ASSERT_TRUE(thisYear && lastYear);
    EXPECT_EQ(thisYear->size(), 2);
    ASSERT_EQ(lastYear->size(), 2);
    EXPECT_EQ(lastYear->first().year, 2023);
    EXPECT_EQ(str(GetClinicTimes(db, ctx.shopId, QString::number(pat))), "5");
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsCoreDemo, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

} // namespace
