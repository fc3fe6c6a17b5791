/*
 * Pins down the text forms of a consultation: selected items as "code,id,tag,main" joined by bars,
 * diagnosis names as a list, and prescription parts joined by ampersands. Several tests go both
 * ways, parsing a text and writing it again, so a change to one direction has to keep the other in
 * step.
 */
#include "consult/record/consult_text.h"
#include "consult/record/patent_record.h"
#include "tests/visit/visit_fixture.h"

#include <gtest/gtest.h>

namespace hs::test {
namespace {

TAliease alias(const char *type, const char *id, const char *name, const char *stdTag = "1")
{
    TAliease a;
    a.types = type;
    a.id = id;
    a.name = name;
    a.stdTag = stdTag;
    return a;
}

// The symptom given with code "1" comes out as "0", and the main mark becomes the last field.
TEST(ConsultText, ADiseaseMarkedMainComesFirstAndLeavesThePrimaryIdAlone)
{
    ConsultSelection s;
    s.diseases = { { "8", "40", "咳嗽", "3", true } };
    s.symptoms = { { "0", "41", "咳痰", "3", false }, { "1", "42", "咽痛", "2", false } };
    const MedTexts med = GetMed(s);
    EXPECT_EQ(str(med.symIds), "8,40,3,1|0,41,3,0|0,42,2,0");
    EXPECT_TRUE(med.primaryId.isEmpty());
    EXPECT_TRUE(med.tcmDisease.isEmpty());
}

TEST(ConsultText, DiagnosisNamesLoseTheirSuffixAndListComma)
{
    EXPECT_EQ(str(DiagnosisName(QStringLiteral(" 肝郁气滞证 [参考方案]"))), "肝郁气滞证");
    EXPECT_EQ(str(DiagnosisName(QStringLiteral("肝郁气滞证，"))), "肝郁气滞证");
    ConsultSelection s;
    // The second item is flagged main and its name ends in both a suffix and a comma. Neither may
    // reach the joined list, and its mark is written as 0.
    s.diagnoses
        = { { "9", "1", "眩晕", "3", false }, { "10", "2", "肝阳上亢证 [参考方案]，", "3", true } };
    EXPECT_EQ(str(GetMed_1(s)), "眩晕，肝阳上亢证");
    // Diagnosis items never carry a main mark or their own sex.
    EXPECT_EQ(str(GetMed(s).symIds), "9,1,3,0|10,2,3,0");
}

TEST(ConsultText, RestoringGivesEachItemItsCategoryNameAndMark)
{
    // Three entries share the id 41. The expected name comes from the one whose type fits and
    // whose tag is "1", although another of that type stands before it.
    const TAlieaseList aliases {
        alias("1", "41", "咳痰别名", "0"),
        alias("1", "41", "咳痰"),
        alias("8", "41", "不是症状"),
        alias("2", "7", "痰湿蕴肺证 [参考方案]"),
    };
    // The second item has a leading space and the id 041, which must still find 41. Code 12
    // belongs to no category, so it is reported as skipped and is no error.
    const SymIdsParse p
        = GetSymBySymIds(QStringLiteral("8,40,3,1| 1,041,1,1|5,41,3,0|10,7,3,0|9,99,3,0|12,5,3,0"),
            aliases, QStringLiteral("痰湿蕴肺证，久咳"));
    ASSERT_TRUE(p.error.isEmpty());
    const ConsultSelection &s = p.selection;
    // The sizes are asserted before indexing, so a wrong count ends the test instead of reading
    // past the list.
    ASSERT_EQ(s.diseases.size(), 1);
    EXPECT_TRUE(s.diseases[0].main);
    EXPECT_TRUE(s.diseases[0].name.isEmpty()); // 40 is not in the list
    ASSERT_EQ(s.symptoms.size(), 1);
    EXPECT_EQ(s.symptoms[0], (VisitChip { "1", "41", "咳痰", "1", true }));
    ASSERT_EQ(s.tongues.size(), 1);
    ASSERT_EQ(s.diagnoses.size(), 2);
    EXPECT_EQ(str(s.diagnoses[0].name), "痰湿蕴肺证");
    // No longer in the list: the name the visit stored at its place.
    EXPECT_EQ(str(s.diagnoses[1].name), "久咳");
    EXPECT_EQ(p.skipped, QStringList { QStringLiteral("12,5,3,0") });
    // The symptom of code "1" is written back as "0".
    EXPECT_EQ(str(GetMed(s).symIds), "8,40,3,1|0,41,1,1|5,41,3,0|10,7,3,0|9,99,3,0");
}

TEST(ConsultText, ADamagedItemRestoresNothing)
{
    // The first two texts start with a sound item, which must not survive the bad one after it.
    // Empty text is no error.
    for (const char *text : { "0,41,3,0|0,abc,3,0", "0,41,3,0|0,42,3", "0,41" }) {
        const SymIdsParse p = GetSymBySymIds(QString::fromUtf8(text), {});
        EXPECT_FALSE(p.error.isEmpty()) << text;
        EXPECT_TRUE(p.selection.isEmpty()) << text;
    }
    EXPECT_TRUE(GetSymBySymIds(QString(), {}).error.isEmpty());
}

TEST(ConsultText, PrescriptionPartsAreTakenByTheirFirstCharacter)
{
    // The first 2 fills its slot; the later "2|dup" lands in unknown instead of replacing it. The
    // empty part between two ampersands is dropped.
    const PrContentParts p = SplitPrContent(
        QStringLiteral("&2|5,10,0.3|7,水煎服,每日一剂，分两次,饭后 "
                       "温服,代煎&4|9,1,3|留针&&3|8,1,粒,口服,每日一次,饭后,1,盒,2&9|x&2|dup"));
    EXPECT_TRUE(p.herbal1.isEmpty());
    EXPECT_EQ(str(p.herbal2), "2|5,10,0.3|7,水煎服,每日一剂，分两次,饭后 温服,代煎");
    EXPECT_EQ(str(p.treatment), "4|9,1,3|留针");
    EXPECT_EQ(ParsePatentRecord(p.patent).size(), 1);
    EXPECT_EQ(p.unknown, (QStringList { QStringLiteral("9|x"), QStringLiteral("2|dup") }));
    EXPECT_TRUE(SplitPrContent(QStringLiteral("&&")).isEmpty());
}

TEST(PatentRecord, KeepsEveryRowWithAnIdAndLeavesDamagedEntriesOut)
{
    const QList<PatentLine> lines { { "8", "1", "粒", "口服", "每日一次", "饭后", "1", "盒",
                                        "2.35" },
        { "", "1", "粒", "", "", "", "", "", "" } };
    const QString text = PatentRecordText(lines);
    EXPECT_EQ(str(text), "3|8,1,粒,口服,每日一次,饭后,1,盒,2.35");
    EXPECT_EQ(ParsePatentRecord(text), lines.mid(0, 1));
    EXPECT_TRUE(PatentRecordText({}).isEmpty());
    // A short entry costs only itself here, unlike in GetSymBySymIds, where one damaged item
    // empties the whole selection.
    EXPECT_EQ(ParsePatentRecord(text + QStringLiteral("|9,1,粒")).size(), 1);
}

} // namespace
} // namespace hs::test
