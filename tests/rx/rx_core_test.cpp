// Fees, checks and order record texts of the herbal editor, the patent
// medicines and the treatment order, without widgets.
#include "rx/core/catalogue.h"
#include "rx/core/herb_rx.h"
#include "rx/core/ope_order.h"
#include "rx/core/patent_rx.h"
#include "tests/rx/rx_fixture.h"

#include <gtest/gtest.h>

namespace hs::rx {
namespace {

using test::DemoCatalogue;

QString Q(const char *s)
{
    return QString::fromUtf8(s);
}

struct FeeCase
{
    const char *name;
    QList<HerbItem> herbs;
    const char *days;
    qint64 yuan;
    qint64 fen;
};

class HerbFee : public testing::TestWithParam<FeeCase>
{
};

TEST_P(HerbFee, AmountIsExactAndRoundedOnce)
{
    const TAlieaseList cat = DemoCatalogue();
    HerbRx rx(cat, Q("1"));
    rx.SetHerbPre(GetParam().herbs);
    rx.usage.day = Q(GetParam().days);
    EXPECT_EQ(rx.CalaFee().Yuan(), GetParam().yuan) << rx.CalaFee().ExactText().toStdString();
    EXPECT_EQ(rx.CalaFee().Fen(), GetParam().fen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HerbFee,
    testing::Values(
        // 0.15 x 6 g x 15 doses = 13.5: shown 14, never 13.
        FeeCase{"half_rounds_up", {{"304", "甘草", "6", "g"}}, "15", 14, 1350},
        // 0.35 x 10 + 1.20 x 6 = 10.7; x 3 = 32.1.
        FeeCase{"mixed_prices", {{"10", "白芍", "10", "g"}, {"11", "当归", "6", "g"}}, "3", 32, 3210},
        FeeCase{"fraction_dose", {{"1", "麻黄", "4.5", "g"}}, "7", 2, 189},
        // Doses that are no number or not above 0 are not priced.
        FeeCase{"unit_typed", {{"10", "白芍", "10g", "g"}, {"11", "当归", "6", "g"}}, "3", 22, 2160},
        FeeCase{"negative", {{"10", "白芍", "-10", "g"}}, "3", 0, 0},
        FeeCase{"no_days", {{"10", "白芍", "10", "g"}}, "0", 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HerbRxTest, DeletingALineLowersTheFee)
{
    const TAlieaseList cat = DemoCatalogue();
    HerbRx rx(cat, Q("1"));
    rx.SetHerbPre({{"10", "白芍", "10", "g"}, {"11", "当归", "6", "g"}});
    rx.usage.day = Q("3");
    ASSERT_EQ(rx.CalaFee().Yuan(), 32);
    rx.ClearLine(1);
    EXPECT_EQ(rx.CalaFee().Yuan(), 11); // 0.35 x 10 x 3 = 10.5
    EXPECT_EQ(rx.HerbCount(), 1);
    rx.SetName(0, {});
    EXPECT_EQ(rx.CalaFee().Yuan(), 0);
}

TEST(HerbRxTest, ChecksBeforeSaving)
{
    const TAlieaseList cat = DemoCatalogue();
    const struct
    {
        const char *dose1;
        const char *dose2;
        const char *days;
        const char *message;
    } cases[] = {
        {"10", "6", "7", ""},
        {"", "6", "7", "白芍剂量没有填写"},
        {"10g", "6", "7", "白芍剂量只能为数字"},
        {"-10", "6", "7", "白芍剂量必须大于0"},
        {"0", "6", "7", "白芍剂量必须大于0"},
        {"10", "6", "0", "剂数没有选择"},
        {"10", "", "0", "剂数没有选择"}, // a complete line before the stop
        {"10", "6", "两", "剂数没有选择"},
    };
    for (const auto &c : cases) {
        HerbRx rx(cat, Q("1"));
        rx.SetHerbPre({{"10", "白芍", Q(c.dose1), "g"}, {"11", "当归", Q(c.dose2), "g"}});
        rx.usage.day = Q(c.days);
        EXPECT_EQ(rx.ChkDosage(), Q(c.message)) << c.dose1 << " " << c.dose2 << " " << c.days;
    }
}

TEST(HerbRxTest, RecordTextRoundTripsAndRefusesSeparators)
{
    const TAlieaseList cat = DemoCatalogue();
    HerbRx rx(cat, Q("2"));
    EXPECT_EQ(rx.GetSQL1(), QString());
    rx.SetHerbPre({{"10", "白芍", "10", "g"}, {"11", "当归", "6", "g"}});
    rx.usage.day = Q("7");
    rx.usage.remark = Q("饭后,温服|忌生冷&辛辣");
    const QString rec = rx.GetSQL1();
    // One wording of the frequency: the editor's default is its list's first item.
    EXPECT_EQ(rec, Q("2|10,10,0.35|11,6,1.20|7,口服,每日1剂，水煎400ml，分2次服,"
                     "饭后，温服｜忌生冷＆辛辣,不代煎"));

    HerbRx back(cat, Q("2"));
    EXPECT_TRUE(back.SetHerbRcd(rec).isEmpty());
    EXPECT_EQ(back.GetSQL1(), rec);
    EXPECT_EQ(back.line(1).name, Q("当归"));
    EXPECT_EQ(back.usage.remark, Q("饭后，温服｜忌生冷＆辛辣"));
}

TEST(HerbRxTest, DisabledAndVanishedHerbsSurviveARestore)
{
    const TAlieaseList cat = DemoCatalogue();
    HerbRx rx(cat, Q("1"));
    const QString rec = Q("1|40,15,0.05|777,9,0.80|10,10,0.35|7,口服,每日1剂，水煎400ml，分两次服,餐后,不代煎");
    const QStringList missing = rx.SetHerbRcd(rec);
    EXPECT_EQ(missing, QStringList{Q("777")});
    EXPECT_EQ(rx.line(0).name, Q("鸡血藤")); // disabled, still named
    EXPECT_TRUE(rx.line(1).missing);
    EXPECT_EQ(rx.line(1).name, HerbRx::PlaceholderName(Q("777")));
    EXPECT_EQ(rx.GetSQL1(), rec);               // nothing dropped on the next save
    EXPECT_EQ(rx.CalaFee().Fen(), (15 * 5 + 9 * 80 + 10 * 35) * 7);
    // A disabled herb is not offered for new prescriptions.
    EXPECT_TRUE(SearchHerb(cat, {}, Q("JXT")).herbs.isEmpty());
    EXPECT_EQ(SearchHerb(cat, {}, Q("HH")).herbs.size(), 1);
}

TEST(HerbRxTest, OverflowAndDuplicatesAreReported)
{
    const TAlieaseList cat = DemoCatalogue();
    HerbRx rx(cat, Q("1"));
    QList<HerbItem> many;
    for (int i = 0; i < 34; ++i)
        many.append({QString::number(1000 + i), QStringLiteral("药%1").arg(i), Q("3"), Q("g")});
    const HerbAddReport r = rx.SetHerbPre(many);
    EXPECT_EQ(r.notAdded, (QStringList{Q("药32"), Q("药33")}));
    const HerbAddReport again = rx.SetHerbPre({{"1000", "药0", "9", "g"}});
    EXPECT_EQ(again.alreadyThere, QStringList{Q("药0")});
    EXPECT_EQ(rx.line(0).dosage, Q("3"));
}

TEST(HerbRxTest, ReplacingALineNeverDoublesAHerb)
{
    const TAlieaseList cat = DemoCatalogue();
    HerbRx rx(cat, Q("1"));
    rx.SetHerbPre({{"10", "白芍", "10", "g"}, {"11", "当归", "6", "g"}});
    EXPECT_FALSE(rx.ReplaceLine(0, *FindItem(cat, Q("11"), kHerbClass)));
    EXPECT_TRUE(rx.ReplaceLine(0, *FindItem(cat, Q("1"), kHerbClass)));
    EXPECT_EQ(rx.line(0).name, Q("麻黄"));
    EXPECT_EQ(rx.line(0).dosage, Q("6"));
    EXPECT_EQ(rx.line(0).price, Q("0.06"));
}

TEST(PatentRxTest, TotalAndQuantityChecks)
{
    const TAlieaseList cat = DemoCatalogue();
    PatentRx rx;
    ASSERT_TRUE(rx.Choose(0, *FindItem(cat, Q("2001"), kPatentClass)));
    ASSERT_TRUE(rx.Choose(1, *FindItem(cat, Q("2002"), kPatentClass)));
    EXPECT_FALSE(rx.Choose(2, *FindItem(cat, Q("2001"), kPatentClass)));
    EXPECT_EQ(rx.row(0).meal, Q("饭后"));
    EXPECT_EQ(rx.row(0).price, Q("12.50"));
    rx.row(0).qty = Q("2");
    rx.row(1).qty = Q("1");
    EXPECT_EQ(rx.CalaFee().Yuan(), 33);
    EXPECT_EQ(rx.Count(), 2);
    EXPECT_EQ(rx.ChkDosage(), QString());
    const struct
    {
        const char *qty;
        const char *message;
    } cases[] = {{"", "六味地黄丸数量没有填写"}, {"1.5", "六味地黄丸数量只能填写数字"},
                 {"0", "六味地黄丸数量不能小于1"}, {"2盒", "六味地黄丸数量只能填写数字"}};
    for (const auto &c : cases) {
        rx.row(0).qty = Q(c.qty);
        EXPECT_EQ(rx.ChkDosage(), Q(c.message)) << c.qty;
        EXPECT_EQ(rx.CalaFee().Yuan(), 8) << c.qty; // only the valid row is priced
    }
    rx.DelRow(1);
    EXPECT_EQ(rx.row(0).no, Q("1"));
}

TEST(OpeOrderTest, PricesKeepTheCatalogueDecimals)
{
    const TAlieaseList cat = DemoCatalogue();
    OpeOrder order(cat);
    ASSERT_TRUE(order.AddItem(*FindItem(cat, Q("3001"), kTreatmentClass)));
    EXPECT_EQ(order.line(0).price, Q("12.36"));
    EXPECT_FALSE(order.AddItem(*FindItem(cat, Q("3001"), kTreatmentClass)));
    // A set adds only what is missing, each once.
    order.AddItems(ParseOpeItems(qs(FindItem(cat, Q("90101"), kTreatmentClass)->ids)));
    EXPECT_EQ(order.ItemCount(), 2);
    EXPECT_EQ(order.line(1).name, Q("内关"));
    order.SetCount(0, Q("3"), true);
    EXPECT_EQ(order.CalaFee().Fen(), 3 * 1236 + 500);
}

TEST(OpeOrderTest, CountChecks)
{
    const TAlieaseList cat = DemoCatalogue();
    const struct
    {
        const char *count;
        const char *message;
        qint64 fen;
    } cases[] = {{"30", "", 30 * 1236}, {"31", "数量不能超过30", 0}, {"2.5", "数量只能填写数字", 0},
                 {"abc", "数量只能填写数字", 0}, {"0", "数量不能小于1", 0}, {"-2", "数量不能小于1", 0}};
    for (const auto &c : cases) {
        OpeOrder order(cat);
        order.AddItem(*FindItem(cat, Q("3001"), kTreatmentClass));
        order.SetCount(0, Q(c.count), false);
        EXPECT_EQ(order.ChkDosage(), Q(c.message)) << c.count;
        EXPECT_EQ(order.CalaFee().Fen(), c.fen) << c.count;
    }
}

TEST(OpeOrderTest, SameCountAndRecordRoundTrip)
{
    const TAlieaseList cat = DemoCatalogue();
    OpeOrder order(cat);
    order.AddItems({{"3001", "足三里"}, {"3002", "合谷"}, {"3003", "内关"}});
    order.sameCount = true;
    order.SetCount(1, Q("3"), true);
    EXPECT_EQ(order.line(0).count, Q("3"));
    order.sameCount = false;
    order.SetCount(2, Q("2"), true);
    EXPECT_EQ(order.line(0).count, Q("3"));
    order.method = Q("每日一次 留针30分钟,|&");
    const QString rec = order.GetSQL1();
    EXPECT_EQ(rec, Q("4|3001,3,12.36|3002,3,5.00|3003,2,5.00|每日一次留针30分钟，｜＆"));

    OpeOrder back(cat);
    const QStringList missing = back.SetOpe(rec + Q(""), [](const QString &id) {
        return id == Q("3002") ? Q("合谷") : QString();
    });
    EXPECT_TRUE(missing.isEmpty()); // 3001 and 3003 are named by the catalogue
    EXPECT_EQ(back.ItemCount(), 3);
    EXPECT_EQ(back.method, Q("每日一次留针30分钟，｜＆"));
    EXPECT_EQ(back.GetSQL1(), rec);
    // An id that is no number is skipped, an unknown one kept with a placeholder.
    OpeOrder odd(cat);
    EXPECT_EQ(odd.SetOpe(Q("4|x1,1,5|5555,2,7.5|"), {}), QStringList{Q("5555")});
    EXPECT_EQ(odd.ItemCount(), 1);
    EXPECT_EQ(odd.GetSQL1(), Q("4|5555,2,7.5|"));
}

} // namespace
} // namespace hs::rx
