// The formula panel's tiles and adjustments without widgets.
#include "rx/core/formula_model.h"
#include "tests/rx/rx_fixture.h"

#include <gtest/gtest.h>

namespace hs::rx {
namespace {

QString Q(const char *s)
{
    return QString::fromUtf8(s);
}

QStringList Names(const FormulaModel &m)
{
    QStringList names;
    for (const PreTile &t : m.tab1) {
        if (t.shown)
            names.append(t.name + QLatin1Char(':') + t.dosage);
    }
    return names;
}

class Formula : public testing::Test
{
protected:
    Formula()
        : model(cat)
    {
        model.gHerbIds = Q("1,麻黄,9,g|2,桂枝,6,g|304,甘草,3,g");
        model.preName = Q("麻黄汤（伤寒论）");
        model.SetPreItem(model.gHerbIds, {});
        model.SetHerbAdjust(Q("便秘"), Q("白芍"), Q("10,白芍,10,g"), Q("0"), {}, {});
        model.SetHerbAdjust(Q("口渴"), Q("甘草"), Q("304,甘草,9,g|11,当归,6,g"), {}, {}, {});
        model.SetHerbAdjust(Q("汗出"), Q("去麻黄"), Q("10,白芍,6,g"), {}, {}, Q("1,麻黄,9,g"));
        model.SetHerbAdjust(Q("口苦"), Q("x"), Q("11,当归,3,g"), Q("1027"), Q("丹栀逍遥散"), {});
    }

    FormulaModel::FormulaHerbsFn herbsOf = [](const QString &id) {
        return id == Q("1027") ? Q("30,红花,6,g|2,桂枝,3,g") : QString();
    };
    TAlieaseList cat = test::DemoCatalogue();
    FormulaModel model;
    const QStringList base{Q("麻黄:9"), Q("桂枝:6"), Q("甘草:3")};
};

TEST_F(Formula, AddedAndCancelledAdjustmentsRestoreTheTiles)
{
    EXPECT_EQ(model.AdjustClick(1, herbsOf), FormulaModel::Adjust::Applied);
    EXPECT_EQ(Names(model), (QStringList{Q("麻黄:9"), Q("桂枝:6"), Q("甘草:9"), Q("当归:6")}));
    EXPECT_EQ(model.AdjustClick(0, herbsOf), FormulaModel::Adjust::Applied);
    EXPECT_EQ(model.AdjustClick(2, herbsOf), FormulaModel::Adjust::Refused);
    // Cancelling the first keeps the second and gives 甘草 its base dose back.
    EXPECT_EQ(model.AdjustClick(1, herbsOf), FormulaModel::Adjust::Cancelled);
    EXPECT_EQ(Names(model), (QStringList{Q("麻黄:9"), Q("桂枝:6"), Q("甘草:3"), Q("白芍:10")}));
    EXPECT_EQ(model.pjAddTimes, 1);
    // A removal, then its cancel puts the removed herb back in its place.
    EXPECT_EQ(model.AdjustClick(2, herbsOf), FormulaModel::Adjust::Applied);
    EXPECT_EQ(Names(model), (QStringList{Q("桂枝:6"), Q("甘草:3"), Q("白芍:6")}));
    model.AdjustClick(2, herbsOf);
    model.AdjustClick(0, herbsOf);
    EXPECT_EQ(Names(model), base);
    EXPECT_EQ(model.pjAddTimes, 0);
}

TEST_F(Formula, SwappedFormulaAndItsCancel)
{
    model.AdjustClick(0, herbsOf);
    model.AdjustClick(3, herbsOf);
    EXPECT_EQ(Names(model), (QStringList{Q("红花:6"), Q("桂枝:3"), Q("白芍:10"), Q("当归:3")}));
    EXPECT_EQ(model.Caption1(), Q("丹栀逍遥散(4味/22克)"));
    model.AdjustClick(3, herbsOf);
    EXPECT_EQ(Names(model), (QStringList{Q("麻黄:9"), Q("桂枝:6"), Q("甘草:3"), Q("白芍:10")}));
    EXPECT_EQ(model.Caption1(), Q("麻黄汤(4味/28克)"));
}

TEST_F(Formula, FullTabsReportWhatWasNotPlaced)
{
    QStringList items;
    for (int i = 0; i < 31; ++i)
        items.append(QStringLiteral("%1,药%1,3,g").arg(500 + i));
    const QStringList dropped = model.SetPreItem(items.join(QLatin1Char('|')), {});
    EXPECT_EQ(dropped, (QStringList{Q("药529"), Q("药530")}));
}

TEST_F(Formula, ApplyCheckAndTabTwoByName)
{
    EXPECT_EQ(model.ChkApply(false), QString());
    model.tab1[1].dosage = Q("6g");
    EXPECT_EQ(model.ChkApply(false), Q("桂枝剂量只能为数字"));
    model.tab1[1].dosage = Q("0");
    EXPECT_EQ(model.ChkApply(false), Q("桂枝剂量必须大于0"));
    model.SetPreItemSub(Q("2,桂枝,6,g|2,桂枝,9,g|11,当归,6,g"));
    EXPECT_EQ(model.List2(), Q("2,桂枝,6,g|11,当归,6,g"));
    model.Reset();
    EXPECT_FALSE(model.Tab2Used());
    EXPECT_TRUE(model.gHerbIds.isEmpty());
    EXPECT_FALSE(model.rows[0].shown);
}

TEST(FormulaNames, ShortForms)
{
    EXPECT_EQ(ShortRefName(Q("麻黄汤（伤寒论）")), Q("麻黄汤"));
    EXPECT_EQ(ShortTabName(Q("桂枝汤(加减)（经方）")), Q("桂枝汤"));
    EXPECT_EQ(ShortRefName(Q("四物汤")), Q("四物汤"));
}

} // namespace
} // namespace hs::rx
