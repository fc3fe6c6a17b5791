// A child's doses (the textbook's share of the adult dose by age), the checker's
// findings on a child's, a woman's and an unknown age, and the order and rules of
// the one confirmation.
#include "rx/core/age_dose.h"
#include "rx/core/formula_model.h"
#include "rx/core/safety_checker.h"
#include "tests/rx/rx_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hs::rx {
namespace {

QString Q(const char *s)
{
    return QString::fromUtf8(s);
}

TEST(AgeDose, ShareOfTheAdultDoseByAge)
{
    const struct
    {
        const char *age;
        AgeDose::Band band;
        int num, den;
    } cases[] = {
        {"", AgeDose::Band::NotGiven, 1, 1},   {"0", AgeDose::Band::NotGiven, 1, 1},
        {"岁", AgeDose::Band::NotGiven, 1, 1}, {"1", AgeDose::Band::Toddler, 1, 2},
        {"2", AgeDose::Band::Toddler, 1, 2},   {"3", AgeDose::Band::Preschool, 1, 2},
        {"6", AgeDose::Band::Preschool, 1, 2}, {"7", AgeDose::Band::School, 2, 3},
        {"9", AgeDose::Band::School, 2, 3},    {"13", AgeDose::Band::School, 2, 3},
        {"14", AgeDose::Band::Adult, 1, 1},    {"85", AgeDose::Band::Adult, 1, 1},
    };
    for (const auto &c : cases) {
        const AgeDose d = AgeDoseOf(Q(c.age));
        EXPECT_EQ(d.band, c.band) << c.age;
        EXPECT_EQ(d.num * c.den, c.num * d.den) << c.age;
    }
    EXPECT_EQ(AgeDoseOf(Q("3")).Rule(), Q("3岁（学龄前期）用成人量的1/2"));
    EXPECT_EQ(AgeDoseOf(Q("9")).Rule(), Q("9岁（学龄期）用成人量的2/3"));
}

TEST(AgeDose, ScaledDosesRoundDownToSensibleSteps)
{
    const AgeDose three = AgeDoseOf(Q("3"));
    const AgeDose nine = AgeDoseOf(Q("9"));
    const AgeDose forty = AgeDoseOf(Q("40"));
    const struct
    {
        const char *adult;
        const AgeDose &rule;
        const char *scaled;
    } cases[] = {
        {"9", three, "4.5"}, {"9", nine, "6"},   {"3", three, "1.5"}, {"3", nine, "2"},
        {"5", nine, "3"},    {"20", nine, "13"}, {"30", three, "15"}, {"0.3", three, "0.1"},
        {"0.1", three, "0.1"}, {"6", forty, "6"}, {"适量", three, "适量"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScaleDose(Q(c.adult), c.rule), Q(c.scaled)) << c.adult;
}

class ChildFormula : public testing::Test
{
protected:
    TAlieaseList cat = test::DemoCatalogue();
    SafetyChecker checker{cat, [](const QString &id) { return id == Q("150") ? Q("15") : QString(); }};
    VisitSymptoms visit;

    QList<SafetyHerb> herbsOf(const FormulaModel &m, bool asScaled) const
    {
        QList<SafetyHerb> herbs;
        const ScaledDoses scaled = m.Scaled1();
        for (const HerbItem &h : m.Items1()) {
            const ScaledDose s = scaled.value(h.id);
            herbs.append({h.id, h.name, asScaled ? h.dosage : (s.adult.isEmpty() ? h.dosage : s.adult),
                          QStringLiteral("1"), asScaled ? s.adult : QString()});
        }
        return herbs;
    }
    static QStringList childFindings(const QList<Finding> &all)
    {
        QStringList t;
        for (const Finding &f : all) {
            if (f.kind == Finding::Kind::ChildDose)
                t.append(f.herbIds.first());
        }
        return t;
    }
};

TEST_F(ChildFormula, MahuangTangAndAFuziFormulaAreScaledMarkedAndAnUnscaledDoseWarns)
{
    const QString mahuang = Q("1,麻黄,9,g|2,桂枝,6,g|256,苦杏仁,6,g|305,炙甘草,3,g");
    const QString fuzi = Q("1,麻黄,6,g|150,制附子,9,g|12,细辛,3,g");
    const struct
    {
        const char *age;
        const QString &list;
        QStringList doses;          // the tiles' doses
        QStringList unscaledWarned; // herbs the checker warns on when given the adult doses
    } cases[] = {
        {"3", mahuang, {Q("4.5"), Q("3"), Q("3"), Q("1.5")}, {Q("1"), Q("2"), Q("256")}},
        {"9", mahuang, {Q("6"), Q("4"), Q("4"), Q("2")}, {Q("1")}},
        {"3", fuzi, {Q("3"), Q("4.5"), Q("1.5")}, {Q("1"), Q("150"), Q("12")}},
        {"9", fuzi, {Q("4"), Q("6"), Q("2")}, {Q("1"), Q("150"), Q("12")}},
    };
    for (const auto &c : cases) {
        const PatientFacts child{Q(c.age), Q("男")};
        FormulaModel m(cat);
        m.age = AgeDoseOf(child.age);
        m.SetPreItem(c.list, {});
        QStringList doses;
        for (const HerbItem &h : m.Items1())
            doses.append(h.dosage);
        EXPECT_EQ(doses, c.doses) << c.age;
        // Every scaled tile keeps the formula's adult dose, which the mark shows.
        const ScaledDoses scaled = m.Scaled1();
        EXPECT_EQ(scaled.size(), c.doses.size()) << c.age;
        EXPECT_TRUE(ScaledNote(scaled.value(Q("1")).adult, m.age).contains(Q("用成人量的"))) << c.age;
        // Scaled lines pass; the same herbs at the adult dose are warned about.
        EXPECT_TRUE(childFindings(checker.Check(herbsOf(m, true), visit, child)).isEmpty()) << c.age;
        const QList<Finding> adult = checker.Check(herbsOf(m, false), visit, child);
        EXPECT_EQ(childFindings(adult), c.unscaledWarned) << c.age;
        EXPECT_TRUE(SafetyChecker::ConfirmText(adult).contains(Q("【小儿用量】"))) << c.age;
    }
}

TEST_F(ChildFormula, TypingAnotherDoseEndsTheMark)
{
    FormulaModel m(cat);
    m.age = AgeDoseOf(Q("3"));
    m.SetPreItem(Q("1,麻黄,9,g"), {});
    ASSERT_EQ(m.tab1[0].dosage, Q("4.5"));
    m.SetTileDosage(true, 0, Q("4.5"));
    EXPECT_EQ(m.tab1[0].adultDosage, Q("9"));
    m.SetTileDosage(true, 0, Q("9"));
    EXPECT_TRUE(m.Scaled1().isEmpty());
    const QList<Finding> all = checker.Check(herbsOf(m, true), visit, PatientFacts{Q("3"), Q("女")});
    EXPECT_EQ(childFindings(all), QStringList{Q("1")});
}

TEST_F(ChildFormula, AnAdultIsNotScaledAndAMissingAgeIsAsked)
{
    FormulaModel m(cat);
    m.age = AgeDoseOf(Q("40"));
    m.SetPreItem(Q("1,麻黄,9,g"), {});
    EXPECT_EQ(m.tab1[0].dosage, Q("9"));
    const QList<SafetyHerb> herbs{{Q("1"), Q("麻黄"), Q("6")}};
    auto kinds = [&](const std::optional<PatientFacts> &p) {
        QList<Finding::Kind> k;
        for (const Finding &f : checker.Check(herbs, visit, p))
            k.append(f.kind);
        return k;
    };
    EXPECT_TRUE(kinds(PatientFacts{Q("40"), Q("男")}).isEmpty());
    EXPECT_EQ(kinds(PatientFacts{Q(""), Q("男")}), QList<Finding::Kind>{Finding::Kind::AgeNotGiven});
    EXPECT_EQ(kinds(PatientFacts{Q("0"), Q("女")}), QList<Finding::Kind>{Finding::Kind::AgeNotGiven});
    EXPECT_TRUE(kinds(std::nullopt).isEmpty()); // no patient bar: nothing asked
}

TEST(PregnancyQuestion, AskedForAWomanOfChildBearingAgeWithoutThePregnancyChip)
{
    const TAlieaseList cat = test::DemoCatalogue();
    const SafetyChecker checker(cat);
    const QList<SafetyHerb> herbs{{Q("14"), Q("莪术"), Q("9")}, {Q("13"), Q("桃仁"), Q("9")}};
    VisitSymptoms none;
    VisitSymptoms pregnant;
    pregnant.symptoms = {{Q("1296"), Q("妊娠期")}};
    const struct
    {
        const char *age;
        const char *gender;
        const VisitSymptoms &visit;
        QStringList texts;
    } cases[] = {
        {"30", "女", none, {Q("莪术孕妇禁用：育龄女性，未标明是否怀孕")}},
        {"30", "女", pregnant, {Q("莪术孕妇禁用（妊娠期）"), Q("桃仁孕妇慎用（妊娠期）")}},
        {"55", "女", none, {}},
        {"12", "女", none, {}},
        {"30", "男", none, {}},
    };
    for (const auto &c : cases) {
        QStringList texts;
        const QList<Finding> all = checker.Check(herbs, c.visit, PatientFacts{Q(c.age), Q(c.gender)});
        for (const Finding &f : all) {
            if (f.kind != Finding::Kind::ChildDose)
                texts.append(f.text);
        }
        EXPECT_EQ(texts, c.texts) << c.age << c.gender;
        EXPECT_EQ(SafetyChecker::ConfirmText(all).contains(PregnancyQuestion()),
                  SafetyChecker::AsksPregnancy(all)) << c.age;
    }
    // A patent medicine's own pregnancy mark and toxic ingredients count with the herbs.
    const QList<Finding> patent
        = checker.Check({{Q("2003"), Q("牛黄解毒片"), Q("3"), Q("3")}}, pregnant, PatientFacts{Q("30"), Q("女")});
    QStringList texts;
    for (const Finding &f : patent)
        texts.append(f.text);
    EXPECT_EQ(texts, (QStringList{Q("牛黄解毒片含雄黄，有毒，不宜久服"), Q("牛黄解毒片孕妇禁用（妊娠期）")}));
}

TEST(Confirmation, SevereFindingsFirstEachWithItsRuleAndAskedOnce)
{
    const TAlieaseList cat = test::DemoCatalogue();
    const SafetyChecker checker(cat, [](const QString &id) { return id == Q("150") ? Q("15") : QString(); });
    VisitSymptoms pregnant;
    pregnant.symptoms = {{Q("1296"), Q("妊娠期")}};
    // In the order of the lines: a caution first, the severe ones after.
    const QList<SafetyHerb> herbs{{Q("2"), Q("桂枝"), Q("12")},   {Q("13"), Q("桃仁"), Q("9")},
                                  {Q("15"), Q("丁香"), Q("3")},  {Q("16"), Q("郁金"), Q("9")},
                                  {Q("150"), Q("制附子"), Q("30")}, {Q("14"), Q("莪术"), Q("9")},
                                  {Q("304"), Q("甘草"), Q("6")}, {Q("94"), Q("甘遂"), Q("1")}};
    const QList<Finding> all = checker.Check(herbs, pregnant, PatientFacts{Q("30"), Q("女")});
    const QString text = SafetyChecker::ConfirmText(all);
    const QStringList expected{Q("【十八反】甘草与甘遂相反（十八反）"), Q("【十九畏】丁香与郁金相畏（十九畏）"),
                               Q("【孕妇禁用】莪术孕妇禁用（妊娠期）"), Q("【超过最大量】制附子用量30g超过最大量15g"),
                               Q("严重"), Q("注意"),
                               Q("【有毒】制附子有毒"), Q("【孕妇慎用】桃仁孕妇慎用（妊娠期）"),
                               Q("【超过常用量】桂枝用量12g超过常用量9g")};
    qsizetype at = 0;
    for (const QString &e : expected) {
        if (e == Q("严重") || e == Q("注意"))
            continue;
        const qsizetype next = text.indexOf(e);
        EXPECT_GT(next, at) << e.toStdString() << "\n" << text.toStdString();
        at = std::max(at, next);
    }
    EXPECT_LT(text.indexOf(Q("严重：")), text.indexOf(Q("注意：")));
    EXPECT_LT(text.indexOf(Q("超过最大量")), text.indexOf(Q("注意：")));
    EXPECT_GT(text.indexOf(Q("孕妇慎用")), text.indexOf(Q("注意：")));

    // Confirmed at apply: not asked again at save or print; a new finding asks for itself only.
    SafetyGate gate;
    gate.userId = [] { return Q("3"); };
    gate.userName = [] { return Q("李医生"); };
    gate.now = [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 30)); };
    gate.reason = [] { return Q("寒湿痹痛日久，先煎2小时"); };
    QStringList asked;
    const ConfirmFn use = [&](const QString &t) {
        asked.append(t);
        return true;
    };
    EXPECT_TRUE(gate.Pass(all, use));
    EXPECT_TRUE(gate.Pass(all, use));
    EXPECT_EQ(asked.size(), 1);
    QList<SafetyHerb> more = herbs;
    more.append({Q("256"), Q("苦杏仁"), Q("6")});
    EXPECT_TRUE(gate.Pass(checker.Check(more, pregnant, PatientFacts{Q("30"), Q("女")}), use));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains(Q("苦杏仁有小毒")));
    EXPECT_FALSE(asked[1].contains(Q("甘遂"))) << asked[1].toStdString();
    // Every "仍然使用" is kept: who, when, what.
    const qsizetype confirmed = std::count_if(all.cbegin(), all.cend(), [](const Finding &f) { return f.needsConfirm(); });
    ASSERT_EQ(gate.overrides().size(), confirmed + 1); // the decoction note is not asked
    EXPECT_EQ(gate.overrides().first().userName, Q("李医生"));
    EXPECT_EQ(gate.overrides().first().at, QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
    EXPECT_TRUE(gate.overrides().last().text.contains(Q("苦杏仁")));
    EXPECT_TRUE(text.contains(ReasonRequest()));
    const auto over = std::find_if(gate.overrides().cbegin(), gate.overrides().cend(),
                                   [](const Override &o) { return o.kind == Finding::Kind::OverMax; });
    ASSERT_NE(over, gate.overrides().cend());
    EXPECT_EQ(over->reason, Q("寒湿痹痛日久，先煎2小时"));
    EXPECT_TRUE(over->text.endsWith(Q("；理由：寒湿痹痛日久，先煎2小时")));
    // The sheet prints the reason with the doctor's name for the dose still on it.
    EXPECT_EQ(OverdoseSheetLines(gate.allOverrides(), {{Q("150"), Q("制附子"), Q("30"), Q("g")}}),
              QStringList{Q("超量：制附子用量30g超过最大量15g；理由：寒湿痹痛日久，先煎2小时；医生：李医生")});
    EXPECT_TRUE(OverdoseSheetLines(gate.allOverrides(), {{Q("150"), Q("制附子"), Q("9"), Q("g")}}).isEmpty());
    gate.Stored(2);
    EXPECT_EQ(gate.overrides().size(), confirmed - 1);
}

} // namespace
} // namespace hs::rx
