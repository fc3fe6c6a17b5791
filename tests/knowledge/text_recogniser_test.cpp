// The text recogniser against a small alias list that shows each rule, and against
// the delivered vocabulary with complaints written as doctors write them.
#include "tests/knowledge/knowledge_tables.h"

#include "engine/text_diagnosis.h"
#include "engine/text_recogniser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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
        Entry("17", "汗出", true),      Entry("18", "渴不欲饮", true),  Entry("19", "舌淡红", true, "5"),
        Entry("20", "脉无力", true, "6"), Entry("21", "高热", true),     Entry("22", "屈伸不利", true),
        Entry("23", "大便数日一行", true)};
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
        Case{"", "", "", ""},
        // A term holding a negation is not cut by a shorter name before it, and its 不
        // denies nothing: 口渴不欲饮 is 渴不欲饮, not 口渴; 屈伸不利 is the term.
        Case{"口渴不欲饮，关节屈伸不利，头痛", "渴不欲饮|屈伸不利|头痛", "", "口|关节"},
        // A negation reaches the next name over filler words and a row of names,
        // and no further than other words.
        Case{"无汗无发热", "无汗", "发热", ""},
        Case{"不怎么咳嗽", "", "咳嗽", "怎么"},
        Case{"不规律头痛", "头痛", "", "规律"},
        // Denial after the name.
        Case{"发热不明显，咳嗽（-），头痛", "头痛", "发热|咳嗽", ""},
        Case{"咳嗽(-) 咳痰（－）", "", "咳嗽|咳痰", ""},
        // Tongue and pulse read by their parts.
        Case{"舌淡红苔薄白，脉左浮右紧", "舌淡红|苔薄白|脉浮|脉紧", "", ""},
        Case{"舌质淡红，苔薄白，脉浮紧", "舌淡红|苔薄白|脉浮紧", "", ""},
        Case{"六脉浮紧，双尺重按无力", "脉浮紧|脉无力", "", ""},
        Case{"脉来浮紧", "脉浮紧", "", ""},
        // Stools two or more days apart; one a day is nothing to note.
        Case{"大便2日一行，大便三天一次", "大便数日一行", "", "大便|大便"},
        Case{"大便1日一行", "", "", "大便"},
        Case{"大便3-4日一行，大便三四天一次", "大便数日一行", "", "大便|大便"},
        // A follow-up note's "gone" denies the finding.
        Case{"头痛消失，咳嗽已止，发热", "发热", "头痛|咳嗽", ""},
        // Temperatures: from 37.3 ℃ fever, from 39 ℃ high fever, below nothing.
        Case{"体温38.5℃，头痛", "发热|头痛", "", ""},
        Case{"高烧39.2度", "高热", "", "高烧"},
        Case{"体温 36.8℃，T:38.1", "发热", "", ""},
        Case{"３８．６℃", "发热", "", ""},
        // Traditional characters read through the conversion table.
        Case{"頭痛，發熱，惡寒無汗", "头痛|发热|恶寒|无汗", "", ""}));

TEST(TextRecogniser, FoundTermsShowTheWordsTheyCameFrom)
{
    const hs::TextRecogniser rec(SmallList());
    const std::string text = "患者頭痛三天，體溫38.5℃，舌淡紅";
    const hs::Recognition r = rec.recognise(text);
    std::vector<std::string> found;
    for (const auto &t : r.terms)
        found.push_back(text.substr(t.begin, t.end - t.begin));
    EXPECT_EQ(Join(found), "頭痛|體溫38.5℃|舌淡紅");
    ASSERT_EQ(r.unplaced.size(), 2u);
    EXPECT_EQ(r.unplaced[0].text, "患者");
    EXPECT_EQ(r.unplaced[1].text, "三天");
}

// A name that is a symptom and a TCM diagnosis reads as the symptom; a diagnosis
// alone is kept as a diagnosis and adds no code, whatever its id.
TEST(TextRecogniser, DiagnosisNamesAddNoSymptomCode)
{
    hs::TAlieaseList list = SmallList();
    hs::TAliease dx;
    dx.types = "8";
    dx.stdTag = "1";
    dx.classId = "0";
    dx.id = "36"; // an id that is also a symptom id of the vocabulary
    dx.name = "淋证";
    list.push_back(dx);
    dx.id = "12";
    dx.name = "咳嗽"; // also the symptom 12
    list.push_back(dx);
    dx.id = "1";
    dx.name = "头痛"; // diagnosis 1, symptom 4
    list.push_back(dx);
    const hs::TextRecogniser rec(list);
    const hs::Recognition r = rec.recognise("淋证，头痛，咳嗽");
    ASSERT_EQ(r.terms.size(), 3u);
    EXPECT_EQ(r.terms[0].entry->types, "8");
    EXPECT_EQ(r.terms[1].entry->types, "1");
    EXPECT_EQ(r.terms[2].entry->types, "1");
    EXPECT_EQ(Join(hs::diagnosis::CodesOfTerms(r.terms)), "00004|00012");
}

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
    std::string ranked;
    for (size_t k = 0; k < result.outcome.shown.size(); ++k) {
        found = found || (k < 3 && result.outcome.shown[k].Name == "风寒束表证");
        ranked += result.outcome.shown[k].Name + " " + std::to_string(result.outcome.shown[k].SymWeight) + " / ";
    }
    EXPECT_TRUE(found) << ranked;
}

// Wordings of the delivered table that hold 不, 无 or 没 as part of what they say
// read as the finding, never as its denial; the codes are those of the entries named.
TEST(TextRecogniser, DeliveredWordingsThatHoldANegationReadAsFindings)
{
    const hs::TAlieaseList aliases = LoadAliasList();
    const hs::TextRecogniser rec(aliases);
    auto codesOf = [&](const std::vector<std::string> &names) {
        std::set<std::string> codes;
        for (const std::string &n : names) {
            for (const hs::TAliease &a : aliases) {
                if (a.types == "1" && a.stdTag == "1" && a.name == n)
                    codes.insert(std::string(5 - std::min<size_t>(5, a.id.size()), '0') + a.id);
            }
        }
        return codes;
    };
    const struct
    {
        const char *text;
        std::vector<std::string> present;
    } cases[] = {
        {"没有胃口，睡不踏实，排便不畅", {"食欲不振", "易醒", "大便不爽"}},
        {"不大便五日，腹满痛", {"便秘", "腹满", "腹痛"}},
        {"问话无应答，无汗出", {"神昏", "无汗"}},
        {"默默不欲饮食，心烦喜呕", {"食欲不振", "心烦", "呕吐"}},
        {"疮口久不愈合", {"疮口不敛"}},
    };
    for (const auto &c : cases) {
        const hs::Recognition r = rec.recognise(c.text);
        const std::vector<std::string> found = hs::diagnosis::CodesOfTerms(r.terms);
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), codesOf(c.present)) << c.text;
        EXPECT_TRUE(r.negated.empty()) << c.text;
    }
}

// Syndromes of children (department 2), women (3) and men (15) say so in their
// rules: others never get them, whatever the symptoms.
TEST(TextRecogniser, ChildrensAndWomensSyndromesStayWithTheirPatients)
{
    const hs::DiseaseTable table = LoadSyndromeTable();
    const hs::TAlieaseList aliases = LoadAliasList();
    const hs::TextRecogniser rec(aliases);
    auto departments = [&](const char *text, bool male, int age) {
        const auto result = hs::diagnosis::DiagnoseText(table, rec, text, male, age, 10);
        std::set<std::string> deps;
        for (const hs::TIll &ill : result.outcome.shown) {
            for (const hs::TDisease &d : table.DiseaseStuc()) {
                if (d.Id == ill.Id)
                    deps.insert(d.Dep1);
            }
        }
        return deps;
    };
    const char *cough = "发热，微恶风，咽喉肿痛，咳嗽痰黄，脉浮数";
    EXPECT_EQ(departments(cough, true, 25).count("2"), 0u);
    EXPECT_EQ(departments(cough, false, 70).count("2"), 0u);
    EXPECT_EQ(departments(cough, true, 4).count("2"), 1u);
    const char *period = "经行腹痛，经色紫暗有块，小腹冷痛，得温痛减，舌紫暗，脉沉紧";
    EXPECT_EQ(departments(period, true, 30).count("3"), 0u);
    EXPECT_EQ(departments(period, false, 30).count("3"), 1u);
}

} // namespace
