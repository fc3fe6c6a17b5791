#include "app/core/visit_save.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "consult/record/patent_record.h"
#include "consult/record/visit_record.h"
#include "data/text/clock.h"
#include "tests/support/test_installation.h"
#include "tests/visit/visit_fixture.h"

#include <gtest/gtest.h>

namespace hs::test {
namespace {

const QString kShop = QStringLiteral("12");
constexpr int kPatient = 7;
constexpr int kOtherClinicsPatient = 70;

Money yuan(const char *amount)
{
    return Money::Fixed(*ParseFixed(QString::fromLatin1(amount)));
}

TAliease alias(const char *type, const char *id, const char *name)
{
    TAliease a;
    a.types = type;
    a.id = id;
    a.name = name;
    a.stdTag = "1";
    return a;
}

const TAlieaseList &aliases()
{
    static const TAlieaseList list {
        alias("1", "101", "感冒"),
        alias("1", "205", "恶寒"),
        alias("1", "206", "发热"),
        alias("1", "310", "舌淡红"),
        alias("1", "420", "脉浮紧"),
        alias("8", "9001", "感冒病"),
        alias("2", "77", "风寒束表证 [参考方案]"),
    };
    return list;
}

// A consultation with chips of every category, a main symptom, two herbal
// orders, patent medicines and a treatment set whose method had blanks.
ConsultSelection selection()
{
    ConsultSelection s;
    s.diseases = { { "8", "101", "感冒", "3", false } };
    s.symptoms = { { "0", "205", "恶寒", "3", true }, { "1", "206", "发热", "3", false } };
    s.tongues = { { "5", "310", "舌淡红", "3", false } };
    s.pulses = { { "6", "420", "脉浮紧", "3", false } };
    s.diagnoses = { { "9", "9001", "感冒病", "3", false },
        { "10", "77", "风寒束表证 [参考方案]，", "3", false } };
    return s;
}

QList<PatentLine> patentLines()
{
    return { { "501", "6", "g", "口服", "每日三次", "饭后", "2", "盒", "12.5" },
        { "502", "1", "袋", "口服", "每日两次", "饭前", "1", "盒", "8" } };
}

VisitSaveInput inputOf(const ConsultSelection &s, const PrContentParts &orders)
{
    VisitSaveInput in;
    in.shopId = kShop;
    in.userId = QStringLiteral("3");
    in.patName = QStringLiteral("王阿姨");
    in.patId = kPatient;
    const MedTexts med = GetMed(s);
    in.symIds = med.symIds;
    in.tcmDisease = med.tcmDisease;
    in.herbal1 = { {}, orders.herbal1, yuan("12.5") };
    in.herbal2 = { {}, orders.herbal2, yuan("30") };
    in.patent = { {}, PatentRecordText(ParsePatentRecord(orders.patent)), yuan("33") };
    in.treatment = { {}, orders.treatment, yuan("7") };
    return in;
}

PrContentParts firstOrders()
{
    PrContentParts o;
    o.herbal1
        = QStringLiteral("1|11,10,0.35|12,6,0.5|13,9,0.2|7,水煎服,每日一剂，分两次,饭后 温服,代煎");
    o.herbal2 = QStringLiteral("2|21,15,0.4|22,3,1.25|5,水煎服,每日一剂，分三次,饭前,自煎");
    o.patent = PatentRecordText(patentLines());
    // The treatment order stores its method without blanks.
    o.treatment = QStringLiteral("4|301,1,12.36|302,2,8|针刺得气后留针30分钟，隔日一次");
    return o;
}

class VisitSave : public ::testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        ensureCoreApplication();
        t = std::make_unique<VisitDb>(GetParam());
        if (!t->skipReason().isEmpty())
            GTEST_SKIP() << str(t->skipReason());
        ASSERT_TRUE(t->error().isEmpty()) << str(t->error());
    }

    VisitSaveResult save(const VisitSaveInput &in)
    {
        return SaveVisit(t->db(), t->sink, clock, in);
    }

    FixedClock clock { QDateTime::currentDateTime() };
    std::unique_ptr<VisitDb> t;
};

TEST_P(VisitSave, ARestoredVisitSavesBackByteForByte)
{
    const QString number = t->registerVisit(kShop, kPatient, clock.now());
    ASSERT_FALSE(number.isEmpty());
    VisitSaveInput in = inputOf(selection(), firstOrders());
    in.outpatNum = number;
    const VisitSaveResult first = save(in);
    ASSERT_EQ(first.outcome, VisitSaveResult::Outcome::Updated) << str(first.message);
    EXPECT_EQ(t->sink.texts(), QStringList { QStringLiteral("处方保存成功") });
    const QVariantMap stored = t->row(number);
    // 12.5 + 30 + 33 + 7 = 82.5, rounded once.
    EXPECT_EQ(stored.value("fee").toDouble(), 83.0);
    EXPECT_EQ(str(stored.value("tcmdisease").toString()), "感冒病，风寒束表证");
    EXPECT_EQ(str(stored.value("symids").toString()),
        "8,101,3,0|0,205,3,1|0,206,3,0|5,310,3,0|6,420,3,0|9,9001,3,0|10,77,3,0");
    EXPECT_EQ(stored.value("prcontent").toString(),
        firstOrders().herbal1 + u'&' + firstOrders().herbal2 + u'&' + firstOrders().treatment + u'&'
            + firstOrders().patent);

    // Clear, restore, save again.
    RestoredVisit restored;
    ASSERT_TRUE(LoadVisit(t->db(), t->sink, aliases(), kShop, number, &restored));
    EXPECT_TRUE(restored.skipped.isEmpty());
    EXPECT_EQ(restored.selection.symptoms.at(0).main, true);
    EXPECT_EQ(str(restored.selection.symptoms.at(1).classId), "0");
    EXPECT_EQ(str(restored.selection.diagnoses.at(1).name), "风寒束表证");
    EXPECT_EQ(str(restored.orders.treatment), str(firstOrders().treatment));
    EXPECT_EQ(ParsePatentRecord(restored.orders.patent), patentLines());
    VisitSaveInput again = inputOf(restored.selection, restored.orders);
    again.outpatNum = number;
    ASSERT_TRUE(save(again).saved());
    const QVariantMap second = t->row(number);
    for (const char *column : { "tcmdisease", "symids", "prcontent" })
        EXPECT_EQ(
            second.value(column).toString().toUtf8(), stored.value(column).toString().toUtf8())
            << column;
    EXPECT_EQ(second.value("fee").toDouble(), 83.0);
    EXPECT_EQ(t->rowCount(), 1);
}

TEST_P(VisitSave, FeesOfTheThreeOrdersStoreTheirRoundedSum)
{
    const QString number = t->registerVisit(kShop, kPatient, clock.now());
    VisitSaveInput in = inputOf(selection(), firstOrders());
    in.outpatNum = number;
    in.patent = {};
    ASSERT_TRUE(save(in).saved());
    EXPECT_EQ(t->row(number).value("fee").toDouble(), 50.0);
}

TEST_P(VisitSave, WithoutAVisitInsertsOneUnderAFreshNumber)
{
    VisitSaveInput in = inputOf(selection(), {});
    const VisitSaveResult r = save(in);
    ASSERT_EQ(r.outcome, VisitSaveResult::Outcome::Inserted);
    const QVariantMap row = t->row(r.outpatNum);
    EXPECT_EQ(str(row.value("prcontent").toString()), "&&");
    EXPECT_EQ(row.value("fee").toDouble(), 0.0);
    EXPECT_EQ(row.value("patid").toInt(), kPatient);
    EXPECT_EQ(row.value("drid").toInt(), 3);
    EXPECT_EQ(row.value("clinictimes").toInt(), 1);
    // The same second again still gets a number of its own.
    const VisitSaveResult second = save(in);
    ASSERT_EQ(second.outcome, VisitSaveResult::Outcome::Inserted);
    EXPECT_NE(second.outpatNum, r.outpatNum);
    EXPECT_EQ(t->row(second.outpatNum).value("clinictimes").toInt(), 2);
}

TEST_P(VisitSave, AVisitThatIsNotThisPatientsRowOfThisClinicIsNeverWritten)
{
    const QString mine = t->registerVisit(kShop, kPatient, clock.now());
    const QString other = t->registerVisit(QStringLiteral("13"), kOtherClinicsPatient, clock.now().addSecs(5));
    const QString someoneElse = t->registerVisit(kShop, kPatient + 1, clock.now().addSecs(9));
    ASSERT_TRUE(t->exec(QStringLiteral("DELETE FROM tcm.his_reg_a WHERE outpatNum = :n"),
        { { QStringLiteral(":n"), mine } }));
    for (const QString &number : { mine, other, someoneElse }) {
        t->sink.clear();
        VisitSaveInput in = inputOf(selection(), firstOrders());
        in.outpatNum = number;
        const VisitSaveResult r = save(in);
        EXPECT_EQ(r.outcome, VisitSaveResult::Outcome::Failed) << str(number);
        EXPECT_EQ(r.outpatNum, number);
        EXPECT_EQ(t->sink.texts(), QStringList { QStringLiteral("保存失败，重新保存") });
    }
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_TRUE(t->row(other).value("prcontent").isNull());
    EXPECT_TRUE(t->row(someoneElse).value("prcontent").isNull());
}

TEST_P(VisitSave, AVisitOfAnEarlierDayIsSavedAsANewVisitOfToday)
{
    const QDateTime yesterday = clock.now().addDays(-1);
    const QString old = t->registerVisit(kShop, kPatient, yesterday);
    ASSERT_TRUE(t->exec(QStringLiteral("UPDATE tcm.his_reg_a SET wrDate = :d, prContent = 'old' "
                                       "WHERE outpatNum = :n"),
        { { QStringLiteral(":d"), yesterday }, { QStringLiteral(":n"), old } }));
    VisitSaveInput in = inputOf(selection(), firstOrders());
    in.outpatNum = old;
    const VisitSaveResult r = save(in);
    ASSERT_EQ(r.outcome, VisitSaveResult::Outcome::SavedAsNew) << str(r.message);
    EXPECT_NE(r.outpatNum, old);
    EXPECT_EQ(str(t->row(old).value("prcontent").toString()), "old");
    EXPECT_EQ(t->row(r.outpatNum).value("prcontent").toString(), r.prContent);
    EXPECT_EQ(t->rowCount(), 2);
}

TEST_P(VisitSave, RestoringReadsOnlyThisClinicsVisitAndRefusesADamagedOne)
{
    const QString other = t->registerVisit(QStringLiteral("13"), kOtherClinicsPatient, clock.now());
    const QString damaged = t->registerVisit(kShop, kPatient, clock.now().addSecs(3));
    ASSERT_TRUE(t->exec(QStringLiteral("UPDATE tcm.his_reg_a SET symIds = :s WHERE outpatNum = :n"),
        { { QStringLiteral(":s"), QStringLiteral("0,205,3,1|0,x1,3,0") },
            { QStringLiteral(":n"), damaged } }));
    RestoredVisit v;
    v.row.outpatNum = QStringLiteral("untouched");
    EXPECT_FALSE(LoadVisit(t->db(), t->sink, aliases(), kShop, other, &v));
    EXPECT_TRUE(t->sink.messages.isEmpty());
    EXPECT_FALSE(LoadVisit(t->db(), t->sink, aliases(), kShop, damaged, &v));
    ASSERT_EQ(t->sink.messages.size(), 1);
    EXPECT_TRUE(t->sink.messages.at(0).text.contains(QStringLiteral("0,x1,3,0")));
    EXPECT_EQ(str(v.row.outpatNum), "untouched");
}

TEST_P(VisitSave, ConfirmedSafetyFindingsAreKeptWithTheVisit)
{
    const QString number = t->registerVisit(kShop, kPatient, clock.now());
    VisitSaveInput in = inputOf(selection(), firstOrders());
    in.outpatNum = number;
    const QDateTime at(QDate(2026, 12, 15), QTime(9, 30));
    QList<VisitOverride> pending {
        { at, QStringLiteral("3"), QStringLiteral("李医生"), QStringLiteral("【十八反】甘草与甘遂相反（十八反）") },
        { at.addSecs(60), QStringLiteral("3"), QStringLiteral("李医生"),
            QStringLiteral("【超过最大量】制川乌用量6g超过最大量3g；理由：寒湿痹痛日久") },
    };
    qsizetype stored = 0;
    in.pendingOverrides = [&] { return pending; };
    in.overridesStored = [&](qsizetype n) {
        stored += n;
        pending.remove(0, n);
    };
    ASSERT_TRUE(save(in).saved());
    ASSERT_TRUE(save(in).saved()); // saved again: nothing is stored twice
    EXPECT_EQ(stored, 2);
    QSqlQuery *q = t->db().GetDB(
        SqlStatement("SELECT userId, userName, finding, confirmedAt FROM tcm.visit_override "
                     "WHERE shopId = :shopId AND outpatNum = :n ORDER BY id")
            .bind(QStringLiteral(":shopId"), idValue(kShop))
            .bind(QStringLiteral(":n"), number),
        true);
    ASSERT_NE(q, nullptr);
    QStringList found;
    while (q->next())
        found.append(q->value(1).toString() + u'|' + q->value(2).toString());
    EXPECT_EQ(found, (QStringList { QStringLiteral("李医生|【十八反】甘草与甘遂相反（十八反）"),
                         QStringLiteral("李医生|【超过最大量】制川乌用量6g超过最大量3g；理由：寒湿痹痛日久") }));
}

INSTANTIATE_TEST_SUITE_P(Backends, VisitSave, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

// The checks run in order, each stopping with its message before anything is
// written.
struct RefusalCase
{
    const char *name;
    std::function<void(VisitSaveInput &)> change;
    const char *message; // "" for none
};

class VisitSaveRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(VisitSaveRefusal, WritesNothing)
{
    ensureCoreApplication();
    VisitDb t(InstallSettings::Backend::Sqlite);
    ASSERT_TRUE(t.error().isEmpty()) << str(t.error());
    FixedClock clock(QDateTime::currentDateTime());
    const QString number = t.registerVisit(kShop, kPatient, clock.now());
    VisitSaveInput in = inputOf(selection(), firstOrders());
    in.outpatNum = number;
    in.herbal2.check = QStringLiteral("注意剂量");
    in.treatment.check = QStringLiteral("数量不能超过30");
    bool asked = false;
    in.confirmFindings = [&] {
        asked = true;
        return false;
    };
    GetParam().change(in);
    const VisitSaveResult r = SaveVisit(t.db(), t.sink, clock, in);
    EXPECT_EQ(r.outcome, VisitSaveResult::Outcome::Refused);
    const QString expected = QString::fromUtf8(GetParam().message);
    EXPECT_EQ(t.sink.texts(), expected.isEmpty() ? QStringList() : QStringList { expected });
    EXPECT_TRUE(t.row(number).value("prcontent").isNull());
    EXPECT_EQ(asked, expected.isEmpty());
}

const RefusalCase kRefusals[] = {
    { "UnsavedPatient", [](VisitSaveInput &in) { in.patientUnsaved = true; }, "客户信息未保存" },
    { "NoName", [](VisitSaveInput &in) { in.patName = QStringLiteral("  "); }, "未选择客户" },
    { "NoPatient", [](VisitSaveInput &in) { in.patId = 0; }, "未选择客户" },
    { "NoSelection", [](VisitSaveInput &in) { in.symIds.clear(); }, "病史未录入" },
    { "FirstCheckThatSpeaks", [](VisitSaveInput &) {}, "注意剂量" },
    { "TreatmentCheck", [](VisitSaveInput &in) { in.herbal2.check.clear(); }, "数量不能超过30" },
    { "SeparatorInAnOrder",
        [](VisitSaveInput &in) {
            in.herbal2.check.clear();
            in.treatment.check.clear();
            in.treatment.record += QStringLiteral("&1|9,9,9");
        },
        "处方数据有误，无法保存，请检查处方后重新保存" },
    { "OrderOfAnotherKind",
        [](VisitSaveInput &in) {
            in.herbal2.check.clear();
            in.treatment.check.clear();
            in.herbal2.record = in.herbal1.record;
        },
        "处方数据有误，无法保存，请检查处方后重新保存" },
    { "DoctorGoesBackToTheFindings",
        [](VisitSaveInput &in) {
            in.herbal2.check.clear();
            in.treatment.check.clear();
        },
        "" },
};

INSTANTIATE_TEST_SUITE_P(Checks, VisitSaveRefusal, ::testing::ValuesIn(kRefusals),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace hs::test
