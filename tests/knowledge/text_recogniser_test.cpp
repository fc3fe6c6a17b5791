// The text recogniser against a small alias list that shows each rule, and against
// the delivered vocabulary with complaints written as doctors write them.
#include "tests/knowledge/knowledge_tables.h"

#include "engine/text_diagnosis.h"
#include "engine/text_recogniser.h"

#include <gtest/gtest.h>

using namespace hs::knowledge_test;

namespace {

struct Case
{
    const char *text;
    const char *present;  // standard names recognised as present, joined by "|"
    const char *negated;  // standard names denied, joined by "|"
    const char *unplaced; // unplaced stretches, joined by "|"
};

std::string Join(const std::vector<std::string> &parts)
{
    std::string out;
    for (const std::string &p : parts)
        out += (out.empty() ? "" : "|") + p;
    return out;
}

// Standard name of an entry's id (the recogniser returns the row it matched).
std::string StandardName(const hs::TAlieaseList &list, const hs::TAliease *e)
{
    for (const hs::TAliease &a : list) {
        if (a.types == e->types && a.id == e->id && a.stdTag == "1")
            return a.name;
    }
    return e->name;
}

void Check(const hs::TAlieaseList &list, const Case &c)
{
    const hs::TextRecogniser rec(list);
    const hs::Recognition r = rec.recognise(c.text);
    std::vector<std::string> present, negated, unplaced;
    for (const auto &t : r.terms)
        present.push_back(StandardName(list, t.entry));
    for (const auto &t : r.negated)
        negated.push_back(StandardName(list, t.entry));
    for (const auto &u : r.unplaced)
        unplaced.push_back(u.text);
    EXPECT_EQ(Join(present), c.present) << c.text;
    EXPECT_EQ(Join(negated), c.negated) << c.text;
    EXPECT_EQ(Join(unplaced), c.unplaced) << c.text;
}

hs::TAliease Entry(const char *id, const char *name, bool standard, const char *classId = "0",
                   const char *ids = "")
{
    hs::TAliease a;
    a.types = "1";
    a.id = id;
    a.name = name;
    a.stdTag = standard ? "1" : "0";
    a.classId = classId;
    a.ids = ids;
    return a;
}

const hs::TAlieaseList &SmallList()
{
    static const hs::TAlieaseList list = {
        Entry("1", "发热", true),       Entry("2", "恶寒", true),       Entry("3", "无汗", true),
        Entry("4", "头痛", true),       Entry("5", "头痛如裹", true),   Entry("6", "口渴", true),
        Entry("7", "口不渴", true),     Entry("8", "苔薄白", true, "5"), Entry("8", "舌苔薄白", false, "5"),
        Entry("9", "脉浮", true, "6"),  Entry("10", "脉紧", true, "6"), Entry("11", "脉浮紧", true, "6", "9,10"),
        Entry("12", "咳嗽", true),      Entry("13", "咳痰", true),      Entry("14", "痰黄", true),
        Entry("15", "咳痰黄稠", true),  Entry("16", "便溏", true),      Entry("16", "大便溏薄", false),
        Entry("17", "汗出", true)};
    return list;
}

class SmallVocabulary : public ::testing::TestWithParam<Case>
{
};

TEST_P(SmallVocabulary, Recognises)
{
    Check(SmallList(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SmallVocabulary,
    ::testing::Values(
        // Longest match: 头痛如裹 over 头痛, 咳痰黄稠 over 咳痰 + 痰黄, 脉浮紧 over 脉浮.
        Case{"头痛如裹，咳痰黄稠，脉浮紧", "头痛如裹|咳痰黄稠|脉浮紧", "", ""},
        // Synonym rows give their standard entry; a repeated name counts once.
        Case{"舌苔薄白，大便溏薄，便溏三天", "苔薄白|便溏", "", "三天"},
        // A name that holds its negation is the term it is; the bare positive is not taken.
        Case{"恶寒无汗，口不渴", "恶寒|无汗|口不渴", "", ""},
        // A negation denies every name of its clause, across 、, and no further.
        Case{"无恶寒、发热，头痛", "头痛", "恶寒|发热", ""},
        Case{"否认咳嗽咳痰。发热", "发热", "咳嗽|咳痰", ""},
        // A turning word ends the negation.
        Case{"不咳嗽但发热", "发热", "咳嗽", "但"},
        // 无明显诱因: the cause is denied, not what follows it.
        Case{"无明显诱因出现头痛", "头痛", "", "明显诱因出现"},
        // Denied and affirmed later: present.
        Case{"初起无发热，后发热", "发热", "", "初起|后"},
        // Unknown words are reported in text order.
        Case{"胃脘胀闷两周，头痛", "头痛", "", "胃脘胀闷两周"},
        Case{"", "", "", ""}));

TEST(TextRecogniser, RanksAFreeTextThroughTheEngine)
{
    // The development case of 风寒束表证 written as prose still ranks its syndrome first three.
    const hs::DiseaseTable table = LoadSyndromeTable();
    const hs::TAlieaseList aliases = LoadAliasList();
    const hs::TextRecogniser rec(aliases);
    const auto result = hs::diagnosis::DiagnoseText(
        table, rec, "恶寒重，发热轻，无汗，头痛身痛，鼻塞流清涕，舌苔薄白，脉浮紧", true, 30);
    ASSERT_TRUE(result.outcome.ran);
    bool found = false;
    for (size_t k = 0; k < result.outcome.shown.size() && k < 3; ++k)
        found = found || result.outcome.shown[k].Name == "风寒束表证";
    EXPECT_TRUE(found);
}

} // namespace
