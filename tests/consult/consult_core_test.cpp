// The consultation's logic without widgets: chips, searches, herb groups,
// tongue looks and the complaint reading, on small fixtures.
#include "consult/core/complaint_reading.h"
#include "consult/core/herb_groups.h"
#include "consult/core/patient_sex.h"
#include "consult/core/sel_sym_model.h"
#include "consult/core/sym_search.h"
#include "consult/core/tongue_look.h"

#include <gtest/gtest.h>


using namespace hs;
using namespace hs::consult;
using AddResult = SelSymModel::AddResult;

namespace {

TAliease entry(std::string types, std::string id, std::string name, std::string pinyin,
    std::string classId = "0", std::string gender = "3", std::string stdTag = "1",
    std::string mutex = {}, std::string ids = {}, std::string childTag = "0")
{
    TAliease a;
    a.types = std::move(types);
    a.id = std::move(id);
    a.name = std::move(name);
    a.pinyin = std::move(pinyin);
    a.classId = std::move(classId);
    a.gender = std::move(gender);
    a.stdTag = std::move(stdTag);
    a.mutex = std::move(mutex);
    a.ids = std::move(ids);
    a.childTag = std::move(childTag);
    return a;
}

// A small alias list in load order (short names first).
TAlieaseList aliases()
{
    return {
        entry("1", "5", "发热", "FR", "0", "3", "1", "", "", "1"),
        entry("1", "1", "恶寒", "EH", "0", "3", "1", "14"),
        entry("1", "14", "恶热", "ER", "0", "3", "1", "1"),
        entry("1", "90", "口渴", "KK"),
        entry("1", "91", "不渴", "BK"),
        entry("1", "200", "无汗", "WH"),
        entry("1", "201", "汗出", "HC"),
        entry("1", "139", "胃脘痛", "WWT", "0", "3", "1", "", "", "1"),
        entry("1", "139", "胃痛", "WT", "0", "3", "0"),
        entry("1", "140", "胃脘胀痛", "WWZT"),
        entry("1", "149", "嗳气", "AQ"),
        entry("1", "384", "月经先期", "YJXQ", "0", "2", "1", "385"),
        entry("1", "385", "月经后期", "YJHQ", "0", "2", "1", "384"),
        entry("1", "455", "苔薄白", "TBB", "5"),
        entry("1", "478", "舌淡苔薄白", "SDTBB", "5", "3", "1", "", "434,455"),
        entry("1", "501", "脉弦", "MX", "6"),
        entry("1", "31", "胁痛", "XT", "8"),
        entry("8", "31", "胁痛", "XT"),
        entry("2", "31", "肝郁气滞证", "GYQZZ"),
        entry("8", "7", "感冒", "GM"),
        entry("2", "7", "风寒束表证", "FHSBZ"),
    };
}

} // namespace

TEST(SelSymModel, LimitsAndMessagesPerRow)
{
    struct Case
    {
        const char *classId;
        ChipRow row;
        int slotCount;
        const char *message;
    };
    const Case cases[] = {
        {"8", ChipRow::Disease, 6, "疾病数量不能超过6个"},
        {"0", ChipRow::Sym, 30, "症状数量不能超过30个"},
        {"5", ChipRow::Tongue, 20, "舌苔及舌质数量不能超过20个"},
        {"6", ChipRow::Pulse, 10, "脉象数量不能超过10个"},
        {"10", ChipRow::Diagnosis, 5, "中医诊断或证候数量不能超过5个"},
    };
    for (const Case &c : cases) {
        SelSymModel m;
        for (int i = 0; i < c.slotCount; ++i)
            ASSERT_EQ(m.AddSelSymById(QString::fromUtf8(c.classId), QString::number(1000 + i)), AddResult::Added);
        EXPECT_TRUE(m.IsFull(c.row)) << c.classId;
        EXPECT_EQ(m.AddSelSymById(QString::fromUtf8(c.classId), QStringLiteral("1")), AddResult::Full);
        EXPECT_EQ(m.Chips(c.row).size(), c.slotCount);
        EXPECT_EQ(SelSymModel::FullMessage(c.row), QString::fromUtf8(c.message));
    }
}

TEST(SelSymModel, DiagnosisChipsKeepTheirTypeAndDuplicatesAreJudgedOnClassAndId)
{
    EXPECT_EQ(SelSymModel::DiagnosisClassOfType("8"), QStringLiteral("9"));
    EXPECT_EQ(SelSymModel::DiagnosisClassOfType("2"), QStringLiteral("10"));
    const TAlieaseList list = aliases();
    SelSymModel m;
    m.setAliases(&list);
    EXPECT_EQ(m.AddSelSymById(QStringLiteral("9"), QStringLiteral("7")), AddResult::Added);
    EXPECT_EQ(m.AddSelSymById(QStringLiteral("10"), QStringLiteral("7")), AddResult::Added);
    EXPECT_EQ(m.AddSelSymById(QStringLiteral("9"), QStringLiteral("7")), AddResult::Duplicate);
    const QList<SelSym> &chips = m.Chips(ChipRow::Diagnosis);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].name, QStringLiteral("感冒"));
    EXPECT_EQ(chips[1].name, QStringLiteral("风寒束表证"));
    EXPECT_TRUE(m.Del(ChipRow::Diagnosis, QStringLiteral("7"), QStringLiteral("10")));
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0].classId, QStringLiteral("9"));
}

TEST(SelSymModel, ChipsFromOptionsOrIdsTakeTheStandardEntrysFields)
{
    const TAlieaseList list = aliases();
    SelSymModel m;
    m.setAliases(&list);
    // A stored tongue id: its codes (ids), as a search pick would give.
    ASSERT_EQ(m.AddSelSymById(QStringLiteral("5"), QStringLiteral("478")), AddResult::Added);
    EXPECT_EQ(m.Chips(ChipRow::Tongue)[0].ids, QStringLiteral("434,455"));
    EXPECT_EQ(m.Chips(ChipRow::Tongue)[0].name, QStringLiteral("舌淡苔薄白"));
    // An option without mutex and childTag: both from the alias entry.
    SelSym option;
    option.id = QStringLiteral("1");
    option.classId = QStringLiteral("0");
    option.name = QStringLiteral("恶寒");
    option.gender = QStringLiteral("3");
    ASSERT_EQ(m.AddSelSym_1(option, {}), AddResult::Added);
    EXPECT_EQ(m.Chips(ChipRow::Sym)[0].mutex, QStringLiteral("14"));
    const std::vector<std::string> codes = m.GetCodeList();
    EXPECT_EQ(codes, (std::vector<std::string>{"00001", "00434", "00455"}));
    EXPECT_EQ(m.GetSymIds(), QStringLiteral("00001,00478"));
}

TEST(SelSymModel, MutualExclusionSexAndToggle)
{
    const TAlieaseList list = aliases();
    SelSymModel m;
    m.setAliases(&list);
    ASSERT_EQ(m.AddSelSymById(QStringLiteral("0"), QStringLiteral("1")), AddResult::Added);
    SelSym hot;
    hot.id = QStringLiteral("14");
    hot.classId = QStringLiteral("0");
    // The option carries no mutex of its own; the alias entry's excludes it.
    EXPECT_EQ(m.AddSelSym_1(hot, QStringLiteral("1")), AddResult::Excluded);
    SelSym period;
    period.id = QStringLiteral("384");
    period.classId = QStringLiteral("0");
    EXPECT_EQ(m.AddSelSym_1(period, PatientSexCode(QStringLiteral("男"))), AddResult::SexConflict);
    EXPECT_EQ(m.AddSelSym_1(period, PatientSexCode(QStringLiteral("女"))), AddResult::Added);
    // Toggling the same option again removes its chip; nothing is added twice.
    EXPECT_EQ(m.AddSelSym_1(period, QStringLiteral("2")), AddResult::Removed);
    EXPECT_FALSE(m.Contains(ChipRow::Sym, QStringLiteral("384")));
    // Anything but 男/女 applies no sex filter.
    EXPECT_EQ(PatientSexCode(QStringLiteral("")), QString());
    EXPECT_EQ(m.AddSelSym_1(period, PatientSexCode(QStringLiteral("未知"))), AddResult::Added);
}

TEST(SelSymModel, TheComplaintBoxRemovesDeniedChipsBeforeAddingAndSaysWhatItLeftOut)
{
    const TAlieaseList list = aliases();
    const auto item = [](const char *classId, const char *id, const char *name = "",
                          const char *mutex = "") {
        SelSym s;
        s.classId = QString::fromUtf8(classId);
        s.id = QString::fromUtf8(id);
        s.name = QString::fromUtf8(name);
        s.mutex = QString::fromUtf8(mutex);
        return s;
    };
    const SelSym chills = item("0", "1", "恶寒", "14");
    const SelSym heat = item("0", "14", "恶热", "1");
    for (const bool denied : {false, true}) {
        SelSymModel m;
        m.setAliases(&list);
        ASSERT_EQ(m.AddSelSym(chills), AddResult::Added);
        int changes = 0;
        QObject::connect(&m, &SelSymModel::chipsChanged, &m, [&changes] { ++changes; });
        const SelSymModel::ComplaintChanges c = m.AddComplaintItems(
            {heat, item("6", "501", "脉弦"), item("9", "7")},
            denied ? QList<SelSym>{chills} : QList<SelSym>{});
        EXPECT_EQ(changes, 1) << denied; // one batch
        EXPECT_TRUE(c.symptoms);
        EXPECT_EQ(m.Contains(ChipRow::Sym, QStringLiteral("14")), denied);
        EXPECT_EQ(m.Contains(ChipRow::Sym, QStringLiteral("1")), !denied);
        EXPECT_TRUE(m.Contains(ChipRow::Pulse, QStringLiteral("501")));
        ASSERT_EQ(m.Chips(ChipRow::Diagnosis).size(), 1);
        EXPECT_EQ(m.Chips(ChipRow::Diagnosis)[0].name, QStringLiteral("感冒 [参考方案]"));
        EXPECT_EQ(c.changed, denied ? 4 : 2);
        EXPECT_EQ(c.refused, denied ? QStringList{}
                                    : QStringList{QStringLiteral("【恶热】与已选症状互斥，未添加")});
    }
}

TEST(SelSymModel, DeleteClosesTheGapAndClearsTheMainSymptom)
{
    SelSymModel m;
    int changed = 0;
    QObject::connect(&m, &SelSymModel::chipsChanged, &m, [&changed] { ++changed; });
    for (const char *id : {"5", "90", "149"})
        m.AddSelSymById(QStringLiteral("0"), QString::fromUtf8(id));
    ASSERT_TRUE(m.ToggleMain(ChipRow::Sym, 0));
    int c = 0;
    EXPECT_EQ(m.GetPrimaryId(&c), QStringLiteral("5"));
    EXPECT_EQ(c, 1);
    ASSERT_TRUE(m.Del(ChipRow::Sym, QStringLiteral("5")));
    const QList<SelSym> &chips = m.Chips(ChipRow::Sym);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].id, QStringLiteral("90"));
    EXPECT_EQ(chips[1].id, QStringLiteral("149"));
    EXPECT_EQ(m.GetPrimaryId(), QString());
    EXPECT_FALSE(m.Del(ChipRow::Sym, QStringLiteral("5")));
    // A disease marked main wins over a symptom.
    m.AddSelSymById(QStringLiteral("8"), QStringLiteral("31"));
    m.ToggleMain(ChipRow::Sym, 1);
    m.ToggleMain(ChipRow::Disease, 0);
    EXPECT_EQ(m.GetPrimaryId(), QStringLiteral("31"));
    EXPECT_FALSE(m.Chips(ChipRow::Sym)[1].main);
    m.ClearSym();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.GetPrimaryId(&c), QString());
    EXPECT_EQ(c, 0);
    EXPECT_GT(changed, 0);
}

TEST(SymSearch, PinyinCharactersCategorySexAndLimits)
{
    const TAlieaseList list = aliases();
    auto names = [&](const std::vector<int> &hits) {
        QStringList out;
        for (int i : hits)
            out << QString::fromStdString(list[static_cast<size_t>(i)].name);
        return out;
    };
    EXPECT_EQ(names(SearchSymptoms(list, SearchKey(QStringLiteral("ww")), 0, {})),
        (QStringList{"胃脘痛", "胃脘胀痛"}));
    EXPECT_EQ(names(SearchSymptoms(list, SearchKey(QStringLiteral("胃")), 0, {})),
        (QStringList{"胃脘痛", "胃痛", "胃脘胀痛"}));
    EXPECT_EQ(names(SearchSymptoms(list, SearchKey(QStringLiteral("yj")), 0, QStringLiteral("1"))),
        QStringList());
    EXPECT_EQ(names(SearchSymptoms(list, SearchKey(QStringLiteral("yj")), 0, {})).size(), 2);
    EXPECT_EQ(names(SearchSymptoms(list, SearchKey(QStringLiteral("t")), 5, {})),
        (QStringList{"苔薄白", "舌淡苔薄白"}));
    EXPECT_EQ(names(SearchDiagnoses(list, SearchKey(QStringLiteral("gm")))), QStringList{"感冒"});

    TAlieaseList many;
    for (int i = 0; i < 60; ++i)
        many.push_back(entry("1", std::to_string(i + 1), "头痛" + std::to_string(i), "TT"));
    for (int i = 0; i < 20; ++i)
        many.push_back(entry(i % 2 ? "2" : "8", std::to_string(i + 1), "头证" + std::to_string(i), "TZ"));
    EXPECT_EQ(SearchSymptoms(many, "TT", 0, {}).size(), 51u);
    EXPECT_EQ(SearchDiagnoses(many, "TZ").size(), 11u);
}

TEST(HerbGroups, IndicationComparesWholeCodes)
{
    const QString codes = QStringLiteral("00208,00150,01292,01295");
    bool ok = true;
    EXPECT_TRUE(ChkIds({}, {}, codes, &ok));
    EXPECT_TRUE(ChkIds(QStringLiteral("(00208-00150-00155),(00221-01292)"), QStringLiteral("2,1"), codes, &ok));
    EXPECT_FALSE(ChkIds(QStringLiteral("(00208-00155)"), QStringLiteral("2"), codes, &ok));
    // "0015" is part of "00150" but not a code of the run.
    EXPECT_FALSE(ChkIds(QStringLiteral("0015"), QStringLiteral("1"), codes, &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(ChkIds(QStringLiteral("00208"), QStringLiteral("x"), codes, &ok));
    EXPECT_FALSE(ok);
}

TEST(HerbGroups, QuotasIndicationsAndBadRows)
{
    auto row = [](int id, int type, QString ids, QString idsNum = QStringLiteral("1"),
                   QString herIds = QStringLiteral("1,甘草,6,g|2,大枣,9,g")) {
        HerbGrpRow r;
        r.id = QString::number(id);
        r.type = type;
        r.syn = QStringLiteral("证%1").arg(id);
        r.pre = QStringLiteral("方%1（出处）").arg(id);
        r.preSub = QStringLiteral("子方%1").arg(id);
        r.herIds = herIds;
        r.herIdsSub = QStringLiteral("3,生姜,3,g");
        r.ids = ids;
        r.idsNum = idsNum;
        r.preGrpNum = QStringLiteral("1");
        return r;
    };
    const QString codes = QStringLiteral("00001,00002");
    const QList<HerbGrpRow> rows{
        row(1, 8, QStringLiteral("00009")),          // not indicated: the type-8 quota stays
        row(2, 8, QStringLiteral("00001")),          // offered
        row(3, 8, {}),                               // quota used up
        row(4, 9, {}), row(5, 9, QStringLiteral("00002")),
        row(6, 9, QStringLiteral("00001"), QStringLiteral("n")), // bad count: skipped
        row(7, 9, {}), row(8, 9, {}),                // the fourth type 9 is not offered
        row(9, 10, {}, {}, QStringLiteral("1,甘草")), // short herb entry: skipped
        row(10, 10, {}), row(11, 10, {}), row(12, 10, {}),
    };
    const HerbGroupPick pick = PickHerbGroups(rows, codes);
    QStringList ids;
    for (const OfferedGroup &g : pick.groups)
        ids << g.synId;
    EXPECT_EQ(ids, (QStringList{"2", "4", "5", "7", "10", "11"}));
    EXPECT_EQ(pick.faults.size(), 2);
    const OfferedGroup &first = pick.groups[0];
    EXPECT_EQ(first.tag, 1);
    EXPECT_EQ(first.hint, QStringLiteral("推荐"));
    EXPECT_EQ(first.preName, QStringLiteral("方2 2味"));
    EXPECT_EQ(first.preSubName, QStringLiteral("子方21味"));
    EXPECT_EQ(first.herIds, QStringLiteral("1,甘草,6,g|2,大枣,9,g"));
    EXPECT_EQ(first.preGrpId, 2);
    const OfferedGroup &ten = pick.groups[4];
    EXPECT_EQ(ten.tag, 3);
    EXPECT_TRUE(ten.herIdsSub.isEmpty());
    EXPECT_TRUE(ten.preSubName.isEmpty());
    EXPECT_EQ(ten.preGrpId, 0);
    // Each row rebuilds its own lists: nothing carries over between rows.
    EXPECT_EQ(pick.groups[1].herIdsSub, QStringLiteral("3,生姜,3,g"));
}

TEST(HerbGroups, GroupsOfOneNameAreToldApart)
{
    auto group = [](QString syn, QString herbs) {
        OfferedGroup g;
        g.synName = syn;
        g.preName = QStringLiteral("川芎茶调散 8味");
        g.herIds = herbs;
        return g;
    };
    QList<OfferedGroup> groups{
        group(QStringLiteral("风寒头痛证"), QStringLiteral("1,川芎,12,g|2,白芷,6,g")),
        group(QStringLiteral("风热头痛证"), QStringLiteral("1,川芎,12,g|2,白芷,6,g")),
        group(QStringLiteral("风寒头痛证"), QStringLiteral("1,川芎,12,g|3,细辛,3,g")),
        group(QStringLiteral("肝阳头痛证"), QStringLiteral("4,天麻,9,g")),
    };
    groups[3].preName = QStringLiteral("天麻钩藤饮 1味");
    groups[0].hint = QStringLiteral("推荐");
    TellApart(groups);
    EXPECT_EQ(groups[0].hint, QStringLiteral("推荐 风寒头痛证 有白芷 无细辛"));
    EXPECT_EQ(groups[1].hint, QStringLiteral("风热头痛证"));
    EXPECT_EQ(groups[2].hint, QStringLiteral("风寒头痛证 有细辛 无白芷"));
    EXPECT_EQ(groups[3].hint, QString()); // a name of its own needs nothing
    // Same name and syndrome: the herbs tell them apart.
    QList<OfferedGroup> same{group(QStringLiteral("风寒头痛证"), QStringLiteral("1,川芎,12,g|2,白芷,6,g")),
        group(QStringLiteral("风寒头痛证"), QStringLiteral("1,川芎,12,g|3,细辛,3,g"))};
    TellApart(same);
    EXPECT_EQ(same[0].hint, QStringLiteral("有白芷 无细辛"));
    EXPECT_EQ(same[1].hint, QStringLiteral("有细辛 无白芷"));
}

TEST(HerbGroups, TheSameGroupUnderTwoTypesIsOfferedOnce)
{
    auto row = [](int id, int type, QString syn) {
        HerbGrpRow r;
        r.id = QString::number(id);
        r.type = type;
        r.syn = syn;
        r.pre = QStringLiteral("川芎茶调散");
        r.herIds = QStringLiteral("208,川芎,12,g|9,白芷,6,g");
        r.preGrpNum = QStringLiteral("1");
        return r;
    };
    const HerbGroupPick pick = PickHerbGroups(
        {row(487, 8, QStringLiteral("风寒头痛证")), row(488, 9, QStringLiteral("风寒头痛证")),
         row(495, 10, QStringLiteral("风热头痛证"))},
        QStringLiteral("00036"));
    ASSERT_EQ(pick.groups.size(), 2);
    EXPECT_EQ(pick.groups[0].synId, QStringLiteral("487"));
    EXPECT_EQ(pick.groups[0].hint, QStringLiteral("推荐 风寒头痛证"));
    EXPECT_EQ(pick.groups[1].hint, QStringLiteral("风热头痛证"));
}

TEST(TongueLook, ReadsBodyCoatingAndMarks)
{
    const TongueLook red = ReadTongueLook(QStringLiteral("舌红苔黄腻"));
    EXPECT_EQ(red.body, 0xD9453Fu);
    EXPECT_EQ(red.coating, 0xE3C04Au);
    EXPECT_TRUE(red.greasy);
    const TongueLook pale = ReadTongueLook(QStringLiteral("舌淡胖有齿痕"));
    EXPECT_TRUE(pale.swollen && pale.toothMarks);
    EXPECT_FALSE(ReadTongueLook(QStringLiteral("舌红无苔")).hasCoating);
    EXPECT_TRUE(ReadTongueLook(QStringLiteral("舌尖红")).tipRed);
    EXPECT_TRUE(ReadTongueLook(QStringLiteral("舌有裂纹")).cracks);
    EXPECT_TRUE(ReadTongueLook(QStringLiteral("舌有瘀点")).spots);
    EXPECT_EQ(ReadTongueLook(QStringLiteral("苔厚")).coatingThickness, 2);
}

TEST(ComplaintReading, TableOfTexts)
{
    TAlieaseList list = aliases();
    // A wording that stands for two entries (恶寒 and 发热): a synonym row of the first
    // whose ids name both.
    list.push_back(entry("1", "1", "恶寒发热并作", "EHFRBZ", "0", "3", "0", "", "1,5"));
    ComplaintReader reader;
    struct Case
    {
        const char *text;
        QStringList chips;    // classId:name
        QStringList unplaced; // a word that must be reported
    };
    const Case cases[] = {
        {"胃脘胀痛两周，嗳气，苔薄白，脉弦", {"0:胃脘胀痛", "0:嗳气", "5:苔薄白", "6:脉弦"}, {"两周"}},
        {"口不渴，无汗", {"0:不渴", "0:无汗"}, {}},      // negations only as their own terms
        {"不汗出", {}, {}},                             // never the positive after a negation
        {"胃痛三天", {"0:胃脘痛"}, {"三天"}},            // a synonym gives the standard name
        {"感冒后胃痛胃痛", {"9:感冒", "0:胃脘痛"}, {}}, // each item once
        {"头晕目眩", {}, {"头晕目眩"}},
        {"恶寒发热并作两天", {"0:恶寒", "0:发热"}, {"两天"}}, // one chip per entry it names
        {"胁痛，不渴", {"8:胁痛", "0:不渴"}, {}},        // the disease item, not the diagnosis
    };
    for (const Case &c : cases) {
        const ComplaintReading r = reader.Read(list, QString::fromUtf8(c.text));
        QStringList got;
        for (const ComplaintReading::Item &item : r.items)
            got << item.chip.classId + QLatin1Char(':') + item.chip.name;
        EXPECT_EQ(got, c.chips) << c.text;
        for (const QString &u : c.unplaced)
            EXPECT_TRUE(r.unplaced.join(QLatin1Char('|')).contains(u)) << c.text << " " << u.toStdString();
    }
}
