// The knowledge loads on a throw-away installation of either backend.
#include "data/db/dmserver.h"
#include "data/text/cipher.h"
#include "engine/loaders/knowledge_base.h"
#include "engine/scoring.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_installation.h"

#include <gtest/gtest.h>

#include <memory>

namespace hs {
namespace {

using test::TestInstallation;

// Runs each test once per backend, on a server database reached through exec and a local one
// reached through execLocal. SetUp creates empty tables in both; the tests fill them before they
// load.
class KnowledgeLoads : public testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        inst = std::make_unique<TestInstallation>(GetParam());
        // Asked before isValid, so that a backend that cannot run here counts as skipped and not
        // as failed. The test body is then left out, but TearDown still runs.
        if (!inst->skipReason().isEmpty())
            GTEST_SKIP() << inst->skipReason().toStdString();
        ASSERT_TRUE(inst->isValid()) << inst->error().toStdString();
        // The rows are encrypted with the same cipher object that the tests hand to KnowledgeBase,
        // so the loader can read them back.
        cipher = std::make_unique<Cipher>(TestInstallation::testKeyText());
        // OR is an SQL keyword, so the column name has to be written in brackets, here and in the
        // insert.
        for (const char *sql :
            { "CREATE TABLE ai_tcm.syn (ID INTEGER PRIMARY KEY, Name TEXT, [OR] TEXT, "
              "Weight TEXT, SymIdStr TEXT, DifferentialDiagnosisIdStr TEXT, "
              "CardinalSymptomIdStr TEXT, SymModIdStr TEXT, Dep1 TEXT, Dep2 TEXT, "
              "HintContent TEXT, NegativeSymIdStr TEXT, DecWeightSymIdStr TEXT, "
              "MatchModFlag TEXT, ModPreIdStr TEXT, Tre TEXT, Pre TEXT, AcuId INTEGER, "
              "reference TEXT, IsOpen INTEGER)",
                "CREATE TABLE tcm.herb_shop (shopId INTEGER NOT NULL, Id INTEGER, name TEXT, "
                "pinyin TEXT, price NUMERIC(14, 4), Unit TEXT, bigUnit TEXT, dosage TEXT, "
                "useway TEXT, classid INTEGER, sbf TEXT, toxicity TEXT, taboo TEXT, "
                "flag INTEGER, strLen INTEGER, maxDosage NUMERIC(10, 2), pregnancy TEXT)",
                "CREATE TABLE tcm.ope_shop (shopId INTEGER NOT NULL, OpeId INTEGER, name TEXT, "
                "Pinyin TEXT, price NUMERIC(14, 4), disPrice NUMERIC(14, 4), disDt1 TIMESTAMP, "
                "disDt2 TIMESTAMP, class TEXT, useway TEXT, ids TEXT, strLen INTEGER)" }) {
            QString error;
            // The first statement that fails ends SetUp, so no test starts on half a schema.
            ASSERT_TRUE(inst->exec(QString::fromUtf8(sql), &error)) << error.toStdString();
        }
        for (const char *sql :
            { "CREATE TABLE aliases (type INTEGER, id INTEGER, name2 TEXT, pinyin TEXT, "
              "ids TEXT, classid INTEGER, mutex TEXT, gender TEXT, childTag TEXT, "
              "stdTag TEXT, exTag TEXT, strLen INTEGER)",
                "CREATE TABLE ope (Id INTEGER, name2 TEXT, Ids TEXT, pinyin TEXT, class TEXT, "
                "useway TEXT, strlen INTEGER)" }) {
            QString error;
            ASSERT_TRUE(inst->execLocal(QString::fromUtf8(sql), &error)) << error.toStdString();
        }
        // Made last, when the tables exist. It keeps reporting to the sink, whose messages the
        // tests examine.
        db = std::make_unique<TDMServer>(inst->settings(), &sink);
    }

    // db was built from the settings of the installation, so it goes first. After a skip db is
    // still empty, and resetting an empty pointer does nothing.
    void TearDown() override
    {
        db.reset();
        inst.reset();
    }

    // A failed ASSERT leaves just this helper. The calling test is marked as failed but carries
    // on.
    void exec(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(inst->exec(sql, &error)) << error.toStdString();
    }
    void execLocal(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(inst->execLocal(sql, &error)) << error.toStdString();
    }
    QString enc(const QString &plain) const { return cipher->EnCrypt(plain); }

    // Each single arg call fills the lowest marker left, so the calls must keep the order of the
    // columns. strLen is taken from the plain name, 2 for 头痛, because the stored text is encrypted
    // and its length says nothing about the name; the load sorts by this column.
    void addAlias(int type, int id, const QString &name, const QString &pinyin, int classId,
        const QString &stdTag, const QString &ids = {})
    {
        execLocal(QStringLiteral("INSERT INTO aliases (type, id, name2, pinyin, ids, classid, "
                                 "mutex, gender, childTag, stdTag, exTag, strLen) VALUES "
                                 "(%1, %2, '%3', '%4', '%5', %6, '', '3', '0', '%7', '1', %8)")
                      .arg(type)
                      .arg(id)
                      .arg(enc(name), pinyin, ids)
                      .arg(classId)
                      .arg(stdTag)
                      .arg(name.size()));
    }

    // Syndrome 7 is inserted before 5 to show that the load sorts by id, and 6 is closed and must
    // not appear. Syndrome 5 leaves some columns NULL.
    void addSyndromes()
    {
        exec(QStringLiteral(
            "INSERT INTO ai_tcm.syn (ID, Name, [OR], Weight, SymIdStr, CardinalSymptomIdStr, "
            "Dep1, Dep2, Tre, Pre, AcuId, reference, MatchModFlag, IsOpen) VALUES "
            "(7, '风寒束表证', '21', '6040', '1100000123-1202000456-2101000789', '', '1', '', "
            "'辛温解表', '[]', 70, '伤寒论', '', 1), "
            "(5, '风热犯表证', '1', '50', '1100000123', '', '1', '2,3', '辛凉解表', '', 0, NULL, "
            "NULL, 1), "
            "(6, '停用证', '1', '50', '1100000123', '', '1', '', '', '', 0, '', '', 0)"));
    }

    // Clinic 2 is the one the tests load; the rows of clinic 1 must not leak into its list. Among
    // the herbs of clinic 2, flag 0 is still loaded and flag -1 is not.
    void addCatalogue()
    {
        exec(QStringLiteral(
            "INSERT INTO tcm.herb_shop (shopId, Id, name, pinyin, price, Unit, bigUnit, dosage, "
            "useway, classid, sbf, toxicity, taboo, flag, strLen) VALUES "
            "(2, 1, '麻黄', 'MH', 0.5, 'g', 'kg', '6', '先煎', 1, '', '', '00123', 1, 2), "
            "(2, 2, '桂枝茯苓丸', 'GZFLW', 25, '盒', '盒', '1', '口服', 2, '', '', '', 0, 5), "
            "(2, 3, '附子', 'FZ', 1.2, 'g', 'kg', '9', '', 1, '', '有毒', '', -1, 2), "
            "(1, 1, '模板麻黄', 'MBMH', 0.4, 'g', 'kg', '6', '', 1, '', '', '', 1, 4)"));
        exec(QStringLiteral(
            "INSERT INTO tcm.ope_shop (shopId, OpeId, name, Pinyin, price, disPrice, disDt1, "
            "disDt2, class, useway, ids, strLen) VALUES "
            "(2, 40, '针刺', 'ZC', 30, 25.5, '2024-05-01 00:00:00', '2024-05-31 00:00:00', "
            "'针灸', '每日一次', '101,102', 2), "
            "(1, 40, '针刺', 'ZC', 20, 20, NULL, NULL, '针灸', '', '', 2)"));
        // The names and the ids of local treatments are encrypted, unlike the clinic's own. One
        // arg call fills all markers in a single pass, so inserted text is not searched for
        // markers again. Entries 301 and 302 are there to be left out by the load.
        execLocal(
            QStringLiteral("INSERT INTO ope (Id, name2, Ids, pinyin, class, useway, strlen) VALUES "
                           "(300, '%1', '%2', 'TN', '推拿', '按揉', 2), "
                           "(301, '%3', '', 'ZJ', '针灸', '', 2), "
                           "(302, '%4', '', 'HL', '护理', '', 2), "
                           "(303, '%5', '', 'BG', '理疗', '', 2)")
                .arg(enc(QStringLiteral("推拿")), enc(QStringLiteral("1,揉法|2,推法")),
                    enc(QStringLiteral("针灸")), enc(QStringLiteral("护理")),
                    enc(QStringLiteral("拔罐"))));
    }

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<Cipher> cipher;
    // Declared before db, which holds its address, so it is destroyed after db.
    test::RecordingSink sink;
    std::unique_ptr<TDMServer> db;
};

// Reduces a list to its names, so that one comparison checks content, order and duplicates.
std::vector<std::string> Names(const TAlieaseList &list)
{
    std::vector<std::string> names;
    for (const TAliease &a : list)
        names.push_back(a.name);
    return names;
}

TEST_P(KnowledgeLoads, LoadDataReadsOpenSyndromesByIdOnce)
{
    addSyndromes();
    KnowledgeBase kb(*db, *cipher, QStringLiteral("2"));
    ASSERT_TRUE(kb.LoadData());
    // MaxId is the number of loaded syndromes and not the highest id, which is 7 here. The check
    // stops the test before an index could run past the end.
    ASSERT_EQ(kb.MaxId(), 2);
    const TDisease &first = kb.diseases()[0];
    EXPECT_EQ(first.Id, 5);
    EXPECT_EQ(first.Dep2, "2,3");
    // The column is NULL in this row and arrives as empty text.
    EXPECT_EQ(first.reference, "");
    const TDisease &second = kb.diseases()[1];
    EXPECT_EQ(second.Name, "风寒束表证");
    EXPECT_EQ(second.ORValue, "21");
    EXPECT_EQ(second.SymIdStr, "1100000123-1202000456-2101000789");
    EXPECT_EQ(second.AcuId, 70);
    EXPECT_EQ(second.reference, "伤寒论");

    TIllList list;
    // The result is an error, if there is one, so false means success. The codes 00123 and 00789
    // are the last digits of entries in SymIdStr: syndrome 7 has both, syndrome 5 just the first.
    ASSERT_FALSE(GetIllBySymLst(kb.diseases(), { "00123", "00789" }, 4, 20, 1, list, "1", ""));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Id, 7);
    EXPECT_EQ(list[0].SymWeight, 71);

    // Loaded once: a second call does not go to the server.
    exec(QStringLiteral("DROP TABLE ai_tcm.syn"));
    EXPECT_TRUE(kb.LoadData());
    EXPECT_EQ(kb.MaxId(), 2);
    // Had the second call queried the dropped table, the failure would have left a message here,
    // as it does in FailedQueryReportsFalse.
    EXPECT_TRUE(sink.messages.isEmpty()) << sink.texts().join(u'|').toStdString();
}

// An empty result is a success but does not count as loaded. Otherwise a program started before
// the table was filled would stay without syndromes.
TEST_P(KnowledgeLoads, EmptySyndromeTableIsLoadedAgainLater)
{
    KnowledgeBase kb(*db, *cipher, QStringLiteral("2"));
    ASSERT_TRUE(kb.LoadData());
    EXPECT_EQ(kb.MaxId(), 0);
    addSyndromes();
    ASSERT_TRUE(kb.LoadData());
    EXPECT_EQ(kb.MaxId(), 2);
}

// A query the server rejects gives the outcome False, while unreadable data gives Error. Each of
// the two failed loads leaves one message.
TEST_P(KnowledgeLoads, FailedQueryReportsFalse)
{
    exec(QStringLiteral("DROP TABLE tcm.herb_shop"));
    KnowledgeBase kb(*db, *cipher, QStringLiteral("2"));
    exec(QStringLiteral("DROP TABLE ai_tcm.syn"));
    EXPECT_FALSE(kb.LoadData());
    EXPECT_EQ(kb.lastOutcome(), LoadOutcome::False);
    EXPECT_FALSE(kb.GetHerbPriceList());
    EXPECT_EQ(sink.messages.size(), 2);
}

TEST_P(KnowledgeLoads, AliasesShortestFirstDecryptedAndNeverTwice)
{
    addAlias(1, 12, QStringLiteral("头痛"), QStringLiteral("tt"), 0, QStringLiteral("1"));
    addAlias(1, 12, QStringLiteral("头部疼痛"), QStringLiteral("tbtt"), 0, QStringLiteral("0"));
    addAlias(6, 700, QStringLiteral("桂枝汤"), QStringLiteral("gzt"), 0, QStringLiteral("1"),
        QStringLiteral("1,9g,克"));
    // These two rows must stay out, the first for its type 3 and the second for its class -1.
    // Types 1, 5 and 6 are loaded.
    addAlias(3, 13, QStringLiteral("不载入"), QStringLiteral("bzr"), 0, QStringLiteral("1"));
    addAlias(1, 14, QStringLiteral("隐藏"), QStringLiteral("yc"), -1, QStringLiteral("1"));
    addAlias(5, 1, QStringLiteral("麻黄"), QStringLiteral("mh"), 0, QStringLiteral("1"));

    KnowledgeBase kb(*db, *cipher, QStringLiteral("2"));
    ASSERT_TRUE(kb.GetAliases());
    ASSERT_TRUE(kb.GetAliases()); // the status label's retry
    // The order follows the length of the name, so 头部疼痛 with four characters comes last although
    // it was added second. Four names after two calls show that the retry did not append them
    // again.
    EXPECT_EQ(Names(kb.LstAliases()),
        (std::vector<std::string> { "头痛", "麻黄", "桂枝汤", "头部疼痛" }));
    const TAliease &headache = kb.LstAliases()[0];
    EXPECT_EQ(headache.types, "1");
    EXPECT_EQ(headache.id, "12");
    // Stored as "tt"; the load turns it into capitals.
    EXPECT_EQ(headache.pinyin, "TT");
    EXPECT_EQ(headache.classId, "0");
    EXPECT_EQ(headache.gender, "3");
    EXPECT_EQ(headache.extag, "1");
    EXPECT_EQ(kb.GetSymNameById(QStringLiteral("12")), QStringLiteral("头痛"));
}

// The bad row has strLen 9 and is read after 头痛 with its 2. That is why one alias is already in
// the list when the load stops; it is kept, although the call reports failure. The message names
// the column.
TEST_P(KnowledgeLoads, UnreadableCipherStopsTheAliasLoad)
{
    addAlias(1, 12, QStringLiteral("头痛"), QStringLiteral("tt"), 0, QStringLiteral("1"));
    execLocal(QStringLiteral("INSERT INTO aliases (type, id, name2, classid, strLen) "
                             "VALUES (1, 13, 'XYZ', 0, 9)"));
    KnowledgeBase kb(*db, *cipher, QStringLiteral("2"));
    EXPECT_FALSE(kb.GetAliases());
    EXPECT_EQ(kb.lastOutcome(), LoadOutcome::Error);
    EXPECT_TRUE(kb.lastError().contains(QStringLiteral("aliases.name2")));
    EXPECT_EQ(Names(kb.LstAliases()), (std::vector<std::string> { "头痛" }));
}

TEST_P(KnowledgeLoads, CatalogueOfTheClinicThenLocalTreatments)
{
    addCatalogue();
    KnowledgeBase kb(*db, *cipher, QStringLiteral("2"));
    ASSERT_TRUE(kb.GetHerbPriceList());
    // The second call must leave the list as it is, which the five names below confirm.
    ASSERT_TRUE(kb.GetHerbPriceList());
    const TAlieaseList &list = kb.LstHerbPrice();
    // Herbs and treatments of the clinic are sorted together by length, 2, 2 and 5. Local
    // treatments follow as a block, so 推拿 stands after the longer 桂枝茯苓丸.
    EXPECT_EQ(
        Names(list), (std::vector<std::string> { "麻黄", "针刺", "桂枝茯苓丸", "推拿", "拔罐" }));

    const TAliease &herb = list[0];
    EXPECT_EQ(herb.id, "1");
    EXPECT_EQ(herb.classId, "1");
    EXPECT_DOUBLE_EQ(herb.price, 0.5);
    EXPECT_EQ(herb.units, "g");
    EXPECT_EQ(herb.bigUnit, "kg");
    EXPECT_EQ(herb.useway, "先煎");
    EXPECT_EQ(herb.taboo, "00123");
    // Herbs have no discount column, so the text "0" stands in for it.
    EXPECT_EQ(herb.disPrice, "0");
    EXPECT_EQ(herb.className, "");

    const TAliease &needle = list[1];
    EXPECT_EQ(needle.id, "40");
    // ope_shop has no class column of this kind; the loader gives treatments class 3, and local
    // ones as well.
    EXPECT_EQ(needle.classId, "3");
    EXPECT_DOUBLE_EQ(needle.price, 30);
    EXPECT_EQ(needle.disPrice, "25.5");
    EXPECT_EQ(needle.disDt1, "2024-05-01 00:00:00");
    EXPECT_EQ(needle.className, "针灸");
    EXPECT_EQ(needle.ids, "101,102");
    EXPECT_EQ(needle.units, "");

    const TAliease &massage = list[3];
    EXPECT_EQ(massage.id, "300");
    EXPECT_EQ(massage.classId, "3");
    EXPECT_EQ(massage.ids, "1,揉法|2,推法");
    EXPECT_EQ(massage.className, "推拿");
    // The local table holds no prices, so looking one up also gives 0, the same answer as for an
    // unknown id.
    EXPECT_DOUBLE_EQ(massage.price, 0);

    EXPECT_EQ(kb.GetHerbNameById(QStringLiteral("1")), QStringLiteral("麻黄"));
    // The arguments are id, then class; herb 2 is stored with class 2.
    EXPECT_DOUBLE_EQ(kb.GetHerbPriceById(QStringLiteral("2"), QStringLiteral("2")), 25);
    EXPECT_DOUBLE_EQ(kb.GetHerbPriceById(QStringLiteral("300"), QStringLiteral("3")), 0);
}

// The herb of clinic 1 is still in the table and must not step in for the deleted ones.
TEST_P(KnowledgeLoads, ClinicWithoutHerbsStillLoadsTreatments)
{
    addCatalogue();
    exec(QStringLiteral("DELETE FROM tcm.herb_shop WHERE shopId = 2"));
    KnowledgeBase kb(*db, *cipher, QStringLiteral("2"));
    ASSERT_TRUE(kb.GetHerbPriceList());
    EXPECT_EQ(Names(kb.LstHerbPrice()), (std::vector<std::string> { "针刺", "推拿", "拔罐" }));
}

// A missing local table does not fail the load: the call returns true and the entries already read
// from the server stay.
TEST_P(KnowledgeLoads, MissingLocalTreatmentsKeepTheClinicEntries)
{
    addCatalogue();
    execLocal(QStringLiteral("DROP TABLE ope"));
    KnowledgeBase kb(*db, *cipher, QStringLiteral("2"));
    EXPECT_TRUE(kb.GetHerbPriceList());
    EXPECT_EQ(
        Names(kb.LstHerbPrice()), (std::vector<std::string> { "麻黄", "针刺", "桂枝茯苓丸" }));
}

// The backend becomes part of the test name, so a failure tells which one it came from.
INSTANTIATE_TEST_SUITE_P(Backends, KnowledgeLoads, testing::ValuesIn(test::allBackends()),
    test::backendTestName<testing::TestParamInfo<InstallSettings::Backend>>);

} // namespace
} // namespace hs
