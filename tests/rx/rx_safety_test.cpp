// The clinical safety checks over the catalogue's fields and the visit's chips.
#include "rx/core/safety_checker.h"
#include "tests/rx/rx_fixture.h"

#include <gtest/gtest.h>

namespace hs::rx {
namespace {

QString Q(const char *s)
{
    return QString::fromUtf8(s);
}

QStringList Texts(const QList<Finding> &all)
{
    QStringList t;
    for (const Finding &f : all)
        t.append(f.text);
    return t;
}

class Safety : public testing::Test
{
protected:
    TAlieaseList cat = test::DemoCatalogue();
    SafetyChecker checker{cat};
    VisitSymptoms visit;
};

TEST_F(Safety, PairAcrossEditorsIsMarkedAndAskedOnce)
{
    const QList<SafetyHerb> herbs{{Q("304"), Q("甘草"), Q("6"), Q("1")},
                                  {Q("94"), Q("甘遂"), Q("1"), Q("2")}};
    const QList<Finding> all = checker.Check(herbs, visit);
    ASSERT_EQ(Texts(all), (QStringList{Q("甘草与甘遂相反（十八反）"), Q("甘遂有毒")}));
    EXPECT_EQ(SafetyChecker::Worst(SafetyChecker::About(all, Q("304"))), Finding::Level::Warning);

    SafetyGate gate;
    int asked = 0;
    QString text;
    const ConfirmFn useAnyway = [&](const QString &t) {
        ++asked;
        text = t;
        return true;
    };
    EXPECT_TRUE(gate.Pass(all, useAnyway));
    EXPECT_TRUE(gate.Pass(all, useAnyway)); // the same findings: not asked again
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(text.contains(Q("1. 【十八反】甘草与甘遂")));
    EXPECT_TRUE(text.contains(Q("2. 【有毒】甘遂有毒")));
    // "返回修改" stops; a new finding asks again.
    SafetyGate other;
    EXPECT_FALSE(other.Pass(all, [](const QString &) { return false; }));
}

TEST_F(Safety, ClassicalPairWarnsButApplies)
{
    // 海藻玉壶汤 holds 海藻 and 甘草 on purpose.
    const QList<SafetyHerb> herbs{{Q("251"), Q("海藻"), Q("6")}, {Q("304"), Q("甘草"), Q("6")}};
    const QList<Finding> all = checker.Check(herbs, visit);
    EXPECT_EQ(Texts(all), QStringList{Q("海藻与甘草相反（十八反）")});
    SafetyGate gate;
    EXPECT_TRUE(gate.Pass(all, [](const QString &) { return true; }));
}

TEST_F(Safety, ToxicityNotesDosesAndTaboos)
{
    visit.symptoms = {{Q("900"), Q("妊娠")}};
    checker.setMaxDose([](const QString &id) { return id == Q("150") ? Q("15") : QString(); });
    const struct
    {
        const char *id;
        const char *name;
        const char *dose;
        QStringList texts;
    } cases[] = {
        {"150", "制附子", "9", {Q("制附子有毒"), Q("先煎")}},
        {"150", "制附子", "12", {Q("制附子有毒"), Q("制附子用量12g超过常用量9g"), Q("先煎")}},
        {"150", "制附子", "30", {Q("制附子有毒"), Q("制附子用量30g超过最大量15g"), Q("先煎")}},
        {"30", "红花", "9", {Q("红花不宜用于妊娠")}},
        {"10", "白芍", "10", {}},
    };
    for (const auto &c : cases) {
        const QList<Finding> all = checker.Check({{Q(c.id), Q(c.name), Q(c.dose)}}, visit);
        EXPECT_EQ(Texts(all), c.texts) << c.name << c.dose;
    }
    // A decoction note alone needs no confirmation.
    const QList<Finding> note = checker.Check({{Q("150"), Q("制附子"), Q("9")}}, visit);
    EXPECT_FALSE(SafetyChecker::ConfirmText(note).contains(Q("先煎")));
}

TEST(SafetyIds, Separators)
{
    EXPECT_EQ(SplitIds(Q("94, 251|3、4")), (QStringList{Q("94"), Q("251"), Q("3"), Q("4")}));
}

} // namespace
} // namespace hs::rx
