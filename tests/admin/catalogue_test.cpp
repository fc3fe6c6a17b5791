// The clinic's catalogue on both backends: price edits write only the edited
// cells, "删除" disables, new ids are never reused, the catalogue entry and
// the treatment price.
#include "admin/core/clinic_signup.h"
#include "admin/core/goods_entry.h"
#include "admin/core/herb_catalogue.h"
#include "admin/core/ope_prices.h"
#include "tests/admin/admin_fixture.h"
#include "tests/support/test_installation.h"

#include <functional>

#include <gtest/gtest.h>

using namespace hs;
using namespace hs::test;

namespace {

class Catalogue : public ::testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        fx = std::make_unique<AdminFixture>(GetParam());
        if (!fx->skipReason().isEmpty())
            GTEST_SKIP() << str(fx->skipReason());
        ASSERT_TRUE(fx->isValid()) << str(fx->error());
        const SignUpResult r = SignUpClinic(
            *fx->db, {QStringLiteral("仁和堂"), QStringLiteral("城南路1号"), QStringLiteral("李医生"),
                      QStringLiteral("13900000001"), QStringLiteral("Fuling-2024")});
        ASSERT_TRUE(r.outcome.ok) << str(r.outcome.message);
        shop = QString::number(r.shopId);
    }
    // "name|price|stock|Unit|bigUnit|flag|pinyin" of one item.
    QString item(int id)
    {
        return fx->value(QStringLiteral("SELECT name, price, stock, Unit, bigUnit, flag, pinyin "
                                        "FROM tcm.herb_shop WHERE shopId = :v0 AND Id = :v1"),
                         {shop.toInt(), id});
    }
    HerbRow &row(QList<HerbRow> &rows, const QString &id)
    {
        for (HerbRow &r : rows) {
            if (r.Id == id)
                return r;
        }
        ADD_FAILURE() << "no row " << str(id);
        return rows[0];
    }
    static QStringList ids(const QList<HerbRow> &rows)
    {
        QStringList out;
        for (const HerbRow &r : rows)
            out.append(r.Id);
        return out;
    }
    static double num(const QString &cells, int index) { return cells.split(u'|').value(index).toDouble(); }
    static QString cell(const QString &cells, int index) { return cells.split(u'|').value(index); }

    std::unique_ptr<AdminFixture> fx;
    QString shop;
};

struct EditCase
{
    const char *name;
    int col;
    QString text;
    // After the save: the item's "name|price|stock|Unit|bigUnit|flag|pinyin".
    std::function<void(const QString &)> check;
};

TEST_P(Catalogue, APriceSaveWritesOnlyTheEditedCells)
{
    const QList<EditCase> cases = {
        {"price keeps unit and another desk's stock", HerbColPrice, QStringLiteral("0.15"),
         [](const QString &c) {
             EXPECT_DOUBLE_EQ(num(c, 1), 0.15);
             EXPECT_DOUBLE_EQ(num(c, 2), 50); // written by the other desk meanwhile
             EXPECT_EQ(str(cell(c, 3)), "g");
             EXPECT_EQ(str(cell(c, 5)), "1");
         }},
        {"sale unit leaves the dosage unit", HerbColUnit, QStringLiteral("盒"),
         [](const QString &c) {
             EXPECT_EQ(str(cell(c, 3)), "g");
             EXPECT_EQ(str(cell(c, 4)), "盒");
         }},
        {"state as chosen", HerbColFlag, QStringLiteral("未启用"),
         [](const QString &c) { EXPECT_EQ(str(cell(c, 5)), "0"); }},
        {"first stock entry", HerbColStock, QStringLiteral("120"),
         [](const QString &c) { EXPECT_DOUBLE_EQ(num(c, 2), 120); }},
        {"new name, new initials", HerbColName, QStringLiteral("川桂枝"),
         [](const QString &c) {
             EXPECT_EQ(str(cell(c, 0)), "川桂枝");
             EXPECT_EQ(str(cell(c, 6)), "CGZ");
         }},
    };
    for (const EditCase &c : cases) {
        // Fresh item 1 for each case: stock 0, enabled.
        ASSERT_TRUE(fx->exec(QStringLiteral("UPDATE tcm.herb_shop SET stock = 0, flag = 1, price = 0.12, "
                                            "bigUnit = 'g', name = '桂枝' WHERE shopId = :v0 AND Id = 1"),
                             {shop.toInt()}));
        QList<HerbRow> rows;
        ASSERT_TRUE(GetHerb(*fx->db, shop, &rows)) << c.name;
        if (c.col != HerbColStock) { // another desk enters the stock after this one loaded
            ASSERT_TRUE(fx->exec(QStringLiteral("UPDATE tcm.herb_shop SET stock = 50 "
                                                "WHERE shopId = :v0 AND Id = 1"),
                                 {shop.toInt()}));
        }
        row(rows, QStringLiteral("1")).cells[size_t(c.col)] = c.text;
        EXPECT_TRUE(row(rows, QStringLiteral("1")).changed()) << c.name;
        const AdminOutcome r = SaveHerbs(*fx->db, shop, &rows);
        EXPECT_EQ(str(r.message), "保存成功") << c.name;
        EXPECT_FALSE(row(rows, QStringLiteral("1")).changed()) << c.name;
        c.check(item(1));
        // Unedited rows are never written.
        EXPECT_EQ(str(cell(item(2), 1)), "0.1") << c.name;
    }
    // Nothing changed: nothing written, nothing shown.
    QList<HerbRow> rows;
    ASSERT_TRUE(GetHerb(*fx->db, shop, &rows));
    EXPECT_TRUE(SaveHerbs(*fx->db, shop, &rows).message.isEmpty());
}

TEST_P(Catalogue, StockOnceEnteredIsNotRewritten)
{
    ASSERT_TRUE(fx->exec(QStringLiteral("UPDATE tcm.herb_shop SET stock = 12.5 WHERE shopId = :v0 AND Id = 2"),
                         {shop.toInt()}));
    QList<HerbRow> rows;
    ASSERT_TRUE(GetHerb(*fx->db, shop, &rows));
    EXPECT_TRUE(row(rows, QStringLiteral("1")).stockEditable()); // shows 0.0
    HerbRow &r = row(rows, QStringLiteral("2"));
    EXPECT_FALSE(r.stockEditable());
    r.cells[HerbColStock] = QStringLiteral("99");
    r.cells[HerbColPrice] = QStringLiteral("0.2");
    EXPECT_TRUE(SaveHerbs(*fx->db, shop, &rows).ok);
    EXPECT_DOUBLE_EQ(num(item(2), 2), 12.5);
    EXPECT_DOUBLE_EQ(num(item(2), 1), 0.2);
}

TEST_P(Catalogue, APriceSaveRefusesTheFirstBadRowAndWritesNothing)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("abc"), QStringLiteral("药品价格只能填写数字")},
        {QStringLiteral("1000.01"), QStringLiteral("药品价格太大")},
        {QStringLiteral("-1"), QStringLiteral("药品价格不能小于0")},
        {QStringLiteral("1000"), QString()},
    };
    for (const auto &[price, message] : cases) {
        QList<HerbRow> rows;
        ASSERT_TRUE(GetHerb(*fx->db, shop, &rows));
        row(rows, QStringLiteral("3")).cells[HerbColPrice] = QStringLiteral("0.07");
        row(rows, QStringLiteral("2")).cells[HerbColPrice] = price;
        const AdminOutcome r = SaveHerbs(*fx->db, shop, &rows);
        if (message.isEmpty()) {
            EXPECT_TRUE(r.ok) << str(price);
            EXPECT_DOUBLE_EQ(num(item(2), 1), 1000);
        } else {
            EXPECT_EQ(str(r.message), str(message)) << str(price);
            EXPECT_DOUBLE_EQ(num(item(3), 1), 0.05) << str(price); // nothing written
        }
    }
    QList<HerbRow> rows;
    ASSERT_TRUE(GetHerb(*fx->db, shop, &rows));
    row(rows, QStringLiteral("2")).cells[HerbColFlag] = QStringLiteral("停用");
    EXPECT_EQ(str(SaveHerbs(*fx->db, shop, &rows).message), "使用状态只能填写已启用或未启用");
}

TEST_P(Catalogue, SearchListsDisabledItemsButNeverDeletedOnes)
{
    ASSERT_TRUE(fx->exec(QStringLiteral("UPDATE tcm.herb_shop SET flag = 0 WHERE shopId = :v0 AND Id = 2"),
                         {shop.toInt()}));
    ASSERT_TRUE(DisableHerb(*fx->db, shop, QStringLiteral("3")).ok);
    QList<HerbRow> rows;
    ASSERT_TRUE(GetHerb(*fx->db, shop, &rows));
    EXPECT_EQ(ids(rows), QStringList{QStringLiteral("1")});
    // The search covers every class of goods: the patent medicine 4 too.
    ASSERT_TRUE(SearchHerb(*fx->db, shop, QString(), &rows));
    EXPECT_EQ(ids(rows), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
    EXPECT_EQ(str(rows[1].cells[HerbColFlag]), "未启用");
    ASSERT_TRUE(SearchHerb(*fx->db, shop, QStringLiteral(" 白 "), &rows));
    EXPECT_EQ(ids(rows), QStringList{QStringLiteral("2")});
}

TEST_P(Catalogue, PricesKeepTheCataloguesFourDecimals)
{
    ASSERT_TRUE(fx->exec(QStringLiteral("UPDATE tcm.herb_shop SET price = 0.0625 WHERE shopId = :v0 AND Id = 3"),
                         {shop.toInt()}));
    QList<HerbRow> rows;
    ASSERT_TRUE(GetHerb(*fx->db, shop, &rows));
    EXPECT_EQ(str(row(rows, QStringLiteral("3")).cells[HerbColPrice]), "0.0625");
    row(rows, QStringLiteral("3")).cells[HerbColPrice] = QStringLiteral("0.1235");
    ASSERT_TRUE(SaveHerbs(*fx->db, shop, &rows).ok);
    EXPECT_DOUBLE_EQ(num(item(3), 1), 0.1235);
    ASSERT_TRUE(GetHerb(*fx->db, shop, &rows));
    EXPECT_EQ(str(row(rows, QStringLiteral("3")).cells[HerbColPrice]), "0.1235");
}

TEST_P(Catalogue, SearchTakesWildcardsLiterally)
{
    ASSERT_TRUE(fx->exec(QStringLiteral("UPDATE tcm.herb_shop SET name = '50%_片' WHERE shopId = :v0 AND Id = 2"),
                         {shop.toInt()}));
    const QList<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("%"), {QStringLiteral("2")}},
        {QStringLiteral("_"), {QStringLiteral("2")}},
        {QStringLiteral("%_片"), {QStringLiteral("2")}},
        {QStringLiteral("\\"), {}},
    };
    for (const auto &[text, expected] : cases) {
        QList<HerbRow> rows;
        ASSERT_TRUE(SearchHerb(*fx->db, shop, text, &rows)) << str(text);
        EXPECT_EQ(ids(rows), expected) << str(text);
    }
}

TEST_P(Catalogue, DeleteThenAddGivesANewIdAndOldVisitsKeepTheirItem)
{
    GoodsInput in{QStringLiteral("人参片"), QStringLiteral("3.5"), QStringLiteral("10g"),
                  QStringLiteral("片"), QStringLiteral("盒"), QStringLiteral("中药"), QStringLiteral("0")};
    int first = 0;
    ASSERT_TRUE(SaveGoods(*fx->db, shop, in, &first).ok);
    EXPECT_EQ(first, 5); // the template's catalogue (herbal pieces, a patent medicine) keeps ids 1 to 4
    ASSERT_TRUE(DisableHerb(*fx->db, shop, QString::number(first)).ok);
    EXPECT_FALSE(DisableHerb(*fx->db, shop, QStringLiteral("999")).ok);

    in.name = QStringLiteral("西洋参片");
    int second = 0;
    ASSERT_TRUE(SaveGoods(*fx->db, shop, in, &second).ok);
    EXPECT_EQ(second, first + 1);
    // A visit that names the deleted id still finds its item.
    EXPECT_EQ(str(cell(item(first), 0)), "人参片");
    EXPECT_EQ(str(cell(item(first), 5)), "-1");
    // The same name again is a new item once the old one is deleted.
    in.name = QStringLiteral("人参片");
    int third = 0;
    ASSERT_TRUE(SaveGoods(*fx->db, shop, in, &third).ok);
    EXPECT_EQ(third, second + 1);
    // (shopId, Id) names one row.
    EXPECT_FALSE(fx->exec(QStringLiteral("INSERT INTO tcm.herb_shop (shopId, Id, name) VALUES (:v0, :v1, 'x')"),
                          {shop.toInt(), first}));
}

struct GoodsCase
{
    const char *name;
    GoodsInput in;
    QString message;
    QString storedName;
    int strLen;
    int classid;
};

TEST_P(Catalogue, CatalogueEntryChecksAndStoresTheItem)
{
    auto goods = [](const QString &name, const QString &price = QStringLiteral("2"),
                    const QString &cls = QStringLiteral("中药"), const QString &stock = QStringLiteral("0"),
                    const QString &spec = QString()) {
        return GoodsInput{name, price, spec, QStringLiteral("g"), QStringLiteral("盒"), cls, stock};
    };
    const QList<GoodsCase> cases = {
        {"full-width bracket", goods(QStringLiteral("当归（酒）")), QStringLiteral("保存成功"),
         QStringLiteral("当归(酒)"), 2, 1},
        {"plain", goods(QStringLiteral("当归")), QStringLiteral("保存成功"), QStringLiteral("当归"), 2, 1},
        {"patent medicine", goods(QStringLiteral("逍遥丸"), QStringLiteral("18"), QStringLiteral("成药")),
         QStringLiteral("保存成功"), QStringLiteral("逍遥丸"), 3, 2},
        {"same name and spec", goods(QStringLiteral("当归")), QStringLiteral("物品已存在"), {}, 0, 0},
        {"bracket first", goods(QStringLiteral("（酒）当归")), QStringLiteral("括号不能为名称的第一个字符"), {}, 0, 0},
        {"empty name", goods(QStringLiteral("  ")), QStringLiteral("名称没有填写"), {}, 0, 0},
        {"symbol", goods(QStringLiteral("当归|")), QStringLiteral("名称中有符号"), {}, 0, 0},
        {"no price", goods(QStringLiteral("黄芪"), QString()), QStringLiteral("价格没有填写"), {}, 0, 0},
        {"price letters", goods(QStringLiteral("黄芪"), QStringLiteral("a")), QStringLiteral("价格只能填写数字"), {}, 0, 0},
        {"spec symbol", goods(QStringLiteral("黄芪"), QStringLiteral("2"), QStringLiteral("中药"),
                              QStringLiteral("0"), QStringLiteral("10g;")),
         QStringLiteral("规格中有符号"), {}, 0, 0},
        {"no stock", goods(QStringLiteral("黄芪"), QStringLiteral("2"), QStringLiteral("中药"), QString()),
         QStringLiteral("库存没有填写"), {}, 0, 0},
        {"stock letters", goods(QStringLiteral("黄芪"), QStringLiteral("2"), QStringLiteral("中药"),
                                QStringLiteral("x")),
         QStringLiteral("库存只能填写数字"), {}, 0, 0},
    };
    for (const GoodsCase &c : cases) {
        int id = 0;
        const AdminOutcome r = SaveGoods(*fx->db, shop, c.in, &id);
        EXPECT_EQ(str(r.message), str(c.message)) << c.name;
        if (!r.ok)
            continue;
        EXPECT_EQ(str(fx->value(QStringLiteral("SELECT name, strLen, classid, Unit, bigUnit, flag "
                                               "FROM tcm.herb_shop WHERE shopId = :v0 AND Id = :v1"),
                                {shop.toInt(), id})),
                  str(QStringLiteral("%1|%2|%3|g|盒|1").arg(c.storedName).arg(c.strLen).arg(c.classid)))
            << c.name;
    }
    // The first item of a clinic without any gets id 1.
    int id = 0;
    ASSERT_TRUE(SaveGoods(*fx->db, QStringLiteral("777"), goods(QStringLiteral("当归")), &id).ok);
    EXPECT_EQ(id, 1);
}

TEST_P(Catalogue, OneTreatmentPriceForTheWholeClinic)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("101"), QStringLiteral("价格太大")},
        {QStringLiteral("12.5"), QStringLiteral("价格只能填写整数")},
        {QStringLiteral("十二"), QStringLiteral("价格只能填写数字")},
        {QStringLiteral("-1"), QStringLiteral("价格不能小于0")},
        {QStringLiteral("30"), QStringLiteral("保存成功")},
        {QStringLiteral("100"), QStringLiteral("保存成功")},
    };
    for (const auto &[price, message] : cases) {
        QList<OpeRow> rows;
        ASSERT_TRUE(GetOpe(*fx->db, shop, &rows));
        ASSERT_EQ(rows.size(), 4); // the template's treatments: acupuncture and physiotherapy
        for (OpeRow &r : rows)
            r.price = price;
        EXPECT_EQ(str(SaveOpe(*fx->db, shop, &rows).message), str(message)) << str(price);
    }
    EXPECT_EQ(fx->rows(QStringLiteral("SELECT DISTINCT price FROM tcm.ope_shop WHERE shopId = :v0"),
                       {shop.toInt()})
                  .size(),
              1);
    EXPECT_DOUBLE_EQ(fx->value(QStringLiteral("SELECT price FROM tcm.ope_shop WHERE shopId = :v0"),
                               {shop.toInt()})
                         .toDouble(),
                     100);
    // The template clinic keeps its prices.
    EXPECT_DOUBLE_EQ(fx->value(QStringLiteral("SELECT MAX(price) FROM tcm.ope_shop WHERE shopId = 1")).toDouble(), 5);
}

INSTANTIATE_TEST_SUITE_P(Backends, Catalogue, ::testing::ValuesIn(allBackends()),
                         backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

} // namespace
