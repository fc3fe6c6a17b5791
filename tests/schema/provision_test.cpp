#include "data/db/dmserver.h"
#include "data/db/set_ini.h"
#include "data/schema/installation.h"
#include "data/schema/knowledge_import.h"
#include "data/text/cipher.h"
#include "data/text/password_hash.h"
#include "tests/schema/schema_test_support.h"
#include "tests/support/recording_sink.h"
#include "tests/support/test_installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace hs::test {
namespace {

class Provision : public ::testing::TestWithParam<InstallSettings::Backend>
{
protected:
    void SetUp() override
    {
        inst = std::make_unique<ProvisionedInstallation>(GetParam());
        if (!inst->skipReason().isEmpty())
            GTEST_SKIP() << str(inst->skipReason());
        ASSERT_TRUE(inst->result().ok) << str(inst->result().error);
        db = std::make_unique<TDMServer>(inst->settings(), &sink);
    }

    // The first column of the first row, or an invalid value.
    QVariant scalar(const SqlStatement &st, bool server = true)
    {
        QSqlQuery *q = db->GetDB(st, server);
        if (!q || !q->next())
            return {};
        return q->value(0);
    }

    QStringList column(const SqlStatement &st, bool server = true)
    {
        QStringList values;
        QSqlQuery *q = db->GetDB(st, server);
        while (q && q->next())
            values.append(q->value(0).toString());
        return values;
    }

    std::unique_ptr<ProvisionedInstallation> inst;
    RecordingSink sink;
    std::unique_ptr<TDMServer> db;
};

TEST_P(Provision, WritesOwnerOnlySettingsWithAFreshKeyAndMarksTheVersionCurrent)
{
    const InstallSettings &s = inst->settings();
    EXPECT_EQ(s.keyText.size(), 23);
    const QString conf = QDir(s.dbDir()).filePath(InstallSettings::fileName());
    EXPECT_EQ(QFileInfo(conf).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(str(InstallSettings::load(s.programDir).keyText), str(s.keyText));

    const SetIni ini(s.dbDir());
    EXPECT_EQ(str(ini.version()), str(programVersion()));
    EXPECT_EQ(str(ini.upted()), "1");
    EXPECT_EQ(str(scalar(SqlStatement("SELECT version FROM tcm.version WHERE flag = :f")
                             .bind(QStringLiteral(":f"), 2))
                      .toString()),
        str(programVersion()));
    // Two installations never share a generated key.
    ProvisionedInstallation other(GetParam());
    ASSERT_TRUE(other.result().ok) << str(other.result().error);
    EXPECT_NE(str(other.settings().keyText), str(s.keyText));
}

TEST_P(Provision, DemoAccountSignsInWithTheReturnedPassword)
{
    ASSERT_TRUE(inst->result().demo.has_value());
    const DemoAccount &demo = *inst->result().demo;
    const Cipher cipher(inst->settings().keyText);
    QSqlQuery *q = db->GetDB(SqlStatement("SELECT id, shopId, shopName, name, pwd FROM tcm.[user] "
                                          "WHERE userid = :u")
                                 .bind(QStringLiteral(":u"), demo.userId),
        true);
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->value(1).toInt(), demo.shopId);
    EXPECT_EQ(str(q->value(2).toString()), str(demo.shopName));
    // Stored as a salted hash, never as readable cipher text.
    EXPECT_EQ(CheckPassword(demo.password, q->value(4).toString(), cipher), PwdMatch::Hash);
    EXPECT_EQ(demo.userId.size(), 11);
    EXPECT_GE(demo.password.size(), 4);
    EXPECT_LE(demo.password.size(), 15);
}

TEST_P(Provision, DemoClinicCopiesTheTemplatesAcupunctureAndHerbalPiecesWithTheirIds)
{
    const int demo = inst->result().demo->shopId;
    ASSERT_NE(demo, 1);
    auto catalogue = [&](const char *sql, int shop) {
        return column(SqlStatement(sql).bind(QStringLiteral(":s"), shop));
    };
    const char *herbs = "SELECT Id || '/' || name || '/' || price FROM tcm.herb_shop "
                        "WHERE shopId = :s AND classid = 1 ORDER BY Id";
    const char *acupuncture = "SELECT OpeId || '/' || name || '/' || price FROM tcm.ope_shop "
                              "WHERE shopId = :s AND class = '针灸' ORDER BY OpeId";
    EXPECT_EQ(catalogue(herbs, demo), catalogue(herbs, 1));
    EXPECT_EQ(catalogue(herbs, demo).size(), 2);
    EXPECT_EQ(catalogue(acupuncture, demo), catalogue(acupuncture, 1));
    EXPECT_EQ(catalogue(acupuncture, demo).size(), 1);
    // The whole catalogue: patent medicines and the other treatments too.
    EXPECT_EQ(catalogue("SELECT name FROM tcm.herb_shop WHERE shopId = :s", demo).size(), 3);
    EXPECT_EQ(catalogue("SELECT name FROM tcm.ope_shop WHERE shopId = :s", demo).size(), 2);
    EXPECT_EQ(catalogue("SELECT name FROM tcm.herb_shop WHERE shopId = :s", 1).size(), 3);
}

TEST_P(Provision, KnowledgeCellsArriveTypedAndCiphered)
{
    const Cipher cipher(inst->settings().keyText);
    QSqlQuery *q = db->GetDB_Loc(SqlStatement("SELECT name2, pinyin, ids, mutex, classid, strLen "
                                              "FROM aliases WHERE type = 6"));
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->next());
    EXPECT_EQ(str(cipher.DeCrypt(q->value(0).toString())), "桂枝汤");
    EXPECT_EQ(str(q->value(2).toString()), "1,桂枝,9|2,白芍,9");
    EXPECT_FALSE(q->value(3).isNull()); // an empty cell is an empty text
    EXPECT_EQ(q->value(4).toInt(), 0);
    EXPECT_TRUE(q->value(4).isNull()); // an empty numeric cell is NULL
    EXPECT_EQ(q->value(5).toInt(), 3);

    q = db->GetDB_Loc(SqlStatement("SELECT tree FROM tbltree WHERE tblname = 'ope'"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(str(q->value(0).toString()), "针灸\n\t体针\n\t\t毫针\n理疗\\推拿");

    // ai_tcm.pre.tsv fills both places, ciphered.
    q = db->GetDB_Loc(SqlStatement("SELECT herbIds FROM pre WHERE preid = 10"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(str(cipher.DeCrypt(q->value(0).toString())), "1,桂枝,9,克|2,白芍,9,克");
    q = db->GetDBAPI(SqlStatement("SELECT herbIds FROM ai_tcm.pre WHERE preid = 10"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(str(cipher.DeCrypt(q->value(0).toString())), "1,桂枝,9,克|2,白芍,9,克");

    q = db->GetDBAPI(
        SqlStatement("SELECT [OR], Weight, SymIdStr, IsOpen FROM ai_tcm.syn WHERE ID = 1"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(str(q->value(0).toString()), "21");
    EXPECT_EQ(str(q->value(1).toString()), "6040");
    EXPECT_EQ(q->value(3).toInt(), 1);

    EXPECT_DOUBLE_EQ(
        scalar(SqlStatement("SELECT price FROM tcm.herb_shop WHERE shopId = 1 AND Id = 3"))
            .toDouble(),
        25.5);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_P(Provision, NewRowsAreNumberedPastTheGivenOnes)
{
    // The template clinic came with its id; the server's numbering went on.
    ASSERT_TRUE(db->ExecSql(SqlStatement("INSERT INTO tcm.shop (name, tel) VALUES (:n, :t)")
                                .bind(QStringLiteral(":n"), QStringLiteral("新馆"))
                                .bind(QStringLiteral(":t"), QStringLiteral("13900000000")),
        true));
    EXPECT_EQ(scalar(SqlStatement("SELECT id FROM tcm.shop WHERE name = :n")
                         .bind(QStringLiteral(":n"), QStringLiteral("新馆")))
                  .toInt(),
        inst->result().demo->shopId + 1);
}

TEST_P(Provision, VisitTimeIsSetByTheDatabaseInLocalTime)
{
    // Clinic 3 has no visits; the demo clinic has some of today.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    ASSERT_TRUE(db->ExecSql(SqlStatement("INSERT INTO tcm.his_reg_a (outpatNum, shopId) "
                                         "VALUES ('n1', 3)"),
        true));
    const QDateTime at = scalar(SqlStatement("SELECT wrDate FROM tcm.his_reg_a WHERE shopId = 3 "
                                             "AND outpatNum = 'n1'"))
                             .toDateTime();
    ASSERT_TRUE(at.isValid());
    EXPECT_GE(at, before);
    EXPECT_LE(at, QDateTime::currentDateTime().addSecs(2));
    // Statements compare visit times with the start of a day.
    EXPECT_EQ(
        column(SqlStatement("SELECT outpatNum FROM tcm.his_reg_a WHERE shopId = 3 "
                            "AND wrDate >= :day")
                   .bind(QStringLiteral(":day"), QDateTime(QDate::currentDate(), QTime(0, 0)))),
        QStringList { QStringLiteral("n1") });
    EXPECT_TRUE(column(
        SqlStatement("SELECT outpatNum FROM tcm.his_reg_a WHERE shopId = 3 "
                     "AND wrDate >= :day")
            .bind(QStringLiteral(":day"), QDateTime(QDate::currentDate().addDays(1), QTime(0, 0))))
                    .isEmpty());
}

TEST_P(Provision, RefusesToOverwriteAnInstallationWithoutForce)
{
    ASSERT_TRUE(
        db->ExecSql(SqlStatement("INSERT INTO tcm.pat (shopId, name) VALUES (3, 'keep')"), true));
    db.reset();
    InstallSettings again = inst->requested();
    ProvisionResult r = provisionInstallation(again, ProvisionedInstallation::defaultOptions());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(str(r.error).find("exists already"), std::string::npos) << str(r.error);
    EXPECT_EQ(str(InstallSettings::load(inst->settings().programDir).keyText),
        str(inst->settings().keyText));
    db = std::make_unique<TDMServer>(inst->settings(), &sink);
    EXPECT_EQ(scalar(SqlStatement("SELECT COUNT(*) FROM tcm.pat WHERE shopId = 3")).toInt(), 1);

    db.reset();
    ProvisionOptions force = ProvisionedInstallation::defaultOptions();
    force.force = true;
    r = provisionInstallation(again, force);
    ASSERT_TRUE(r.ok) << str(r.error);
    EXPECT_NE(str(r.settings.keyText), str(inst->settings().keyText));
    db = std::make_unique<TDMServer>(r.settings, &sink);
    EXPECT_EQ(scalar(SqlStatement("SELECT COUNT(*) FROM tcm.pat WHERE shopId = 3")).toInt(), 0);
}

TEST_P(Provision, LoadKnowledgeWithAnotherKeyIsRefusedAndChangesNothing)
{
    InstallSettings wrong = inst->settings();
    wrong.keyText = QStringLiteral("another-key-23-letters!");
    const KnowledgeImportResult r = importKnowledge(wrong, { fixtureKnowledgeDir() });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(str(r.error).find("not the key"), std::string::npos) << str(r.error);

    const Cipher cipher(inst->settings().keyText);
    QSqlQuery *q = db->GetDB_Loc(SqlStatement("SELECT name2 FROM aliases WHERE type = 6"));
    ASSERT_TRUE(q && q->next());
    EXPECT_EQ(str(cipher.DeCrypt(q->value(0).toString())), "桂枝汤");

    // The right key reloads, replacing rather than adding rows.
    db.reset(); // its open results would keep the local file busy
    const KnowledgeImportResult again = importKnowledge(inst->settings(), { fixtureKnowledgeDir() });
    ASSERT_TRUE(again.ok) << str(again.error);
    db = std::make_unique<TDMServer>(inst->settings(), &sink);
    EXPECT_EQ(scalar(SqlStatement("SELECT COUNT(*) FROM aliases"), false).toInt(), 6);
    EXPECT_EQ(
        scalar(SqlStatement("SELECT COUNT(*) FROM tcm.herb_shop WHERE shopId = 1")).toInt(), 3);
    EXPECT_EQ(scalar(SqlStatement("SELECT COUNT(*) FROM tcm.herb_shop WHERE shopId = :s")
                         .bind(QStringLiteral(":s"), inst->result().demo->shopId))
                  .toInt(),
        3);
}

TEST_P(Provision, StatsCountsEveryTable)
{
    QList<TableCount> counts;
    QString error;
    ASSERT_TRUE(countInstallationRows(inst->settings(), &counts, &error)) << str(error);
    QMap<QString, qint64> byName;
    for (const TableCount &c : counts)
        byName.insert(c.place + QLatin1Char('.') + c.table.toLower(), c.rows);
    // The central database also has the map of the clinics' database logins,
    // the archive run's lock, the administrator's limits and the sign-up log.
    const bool central = inst->settings().backend == InstallSettings::Backend::Postgres;
    EXPECT_EQ(byName.size(), central ? 34 : 30);
    if (central) {
        EXPECT_EQ(byName.value(QStringLiteral("tcm.hs_clinic_role")), 1); // the demo clinic
    }
    EXPECT_EQ(byName.value(QStringLiteral("loc.aliases")), 6);
    EXPECT_EQ(byName.value(QStringLiteral("ai_tcm.syn")), 2);
    EXPECT_EQ(byName.value(QStringLiteral("tcm.shop")), 2);
    EXPECT_EQ(byName.value(QStringLiteral("tcm.user")), 1);
    EXPECT_EQ(byName.value(QStringLiteral("loc.pre")), 1);
    const QString archive = QStringLiteral("tcm_%1.his_reg_a").arg(QDate::currentDate().year() - 1);
    EXPECT_TRUE(byName.contains(archive));
}

class TemplateClinicFile : public ::testing::TestWithParam<InstallSettings::Backend>
{
};

TEST_P(TemplateClinicFile, GivesClinicOneItsRowAndTheNumberingGoesOn)
{
    TempProgramDir knowledge;
    ASSERT_FALSE(writeFile(knowledge, QStringLiteral("tcm.shop.tsv"),
        "id\tname\tcontactName\ttel\taddress\n1\t\xE6\xA8\xA1\xE6\x9D\xBF\t\t\t\n")
                     .isEmpty());
    ProvisionOptions o;
    o.knowledgeDir = knowledge.path();
    o.demo = true;
    ProvisionedInstallation inst(GetParam(), o);
    if (!inst.skipReason().isEmpty())
        GTEST_SKIP() << str(inst.skipReason());
    ASSERT_TRUE(inst.result().ok) << str(inst.result().error);
    EXPECT_EQ(inst.result().demo->shopId, 2);

    RecordingSink sink;
    TDMServer db(inst.settings(), &sink);
    ASSERT_TRUE(db.ExecSql(SqlStatement("INSERT INTO tcm.shop (name) VALUES ('third')"), true));
    QSqlQuery *q = db.GetDB(SqlStatement("SELECT id, name FROM tcm.shop ORDER BY id"), true);
    QStringList rows;
    while (q && q->next())
        rows.append(q->value(0).toString() + QLatin1Char(' ') + q->value(1).toString());
    EXPECT_EQ(rows,
        (QStringList { QStringLiteral("1 模板"), QStringLiteral("2 衡素示范中医馆"),
            QStringLiteral("3 third") }));
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateClinicFile, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

INSTANTIATE_TEST_SUITE_P(Backends, Provision, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

struct BadKnowledge
{
    const char *file;
    const char *content;
    const char *messagePart;
};

class ProvisionRefusesKnowledge : public ::testing::TestWithParam<BadKnowledge>
{
};

TEST_P(ProvisionRefusesKnowledge, NamesFileLineAndColumnAndLeavesNothingBehind)
{
    TempProgramDir knowledge;
    ASSERT_FALSE(
        writeFile(knowledge, QString::fromUtf8(GetParam().file), GetParam().content).isEmpty());
    TempProgramDir program;
    InstallSettings s;
    s.programDir = program.path();
    ProvisionOptions o;
    o.knowledgeDir = knowledge.path();
    const ProvisionResult r = provisionInstallation(s, o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(str(r.error).find(GetParam().messagePart), std::string::npos) << str(r.error);
    EXPECT_TRUE(QDir(program.filePath(QStringLiteral("db"))).entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProvisionRefusesKnowledge,
    ::testing::Values(BadKnowledge { "loc.aliases.tsv", "type\tid\tname2\n1\tx\tname\n",
                          ":2: column id: 'x' is not a whole number" },
        BadKnowledge { "ai_tcm.syn.tsv", "ID\tName\tColour\n1\ta\tb\n",
            "column 'Colour' is not a column of ai_tcm.syn" },
        BadKnowledge {
            "tcm.herb_shop.tsv", "shopId\tId\tname\n2\t1\tx\n", "only the template clinic's rows" },
        BadKnowledge {
            "tcm.ope_shop.tsv", "shopId\tOpeId\tprice\n1\t1\tcheap\n", "'cheap' is not a number" },
        BadKnowledge {
            "ai_tcm.pre.tsv", "preid\tuseway\n1\ta\n1\tb\n", "ai_tcm.pre.tsv: rows 1 to 2" }));

} // namespace
} // namespace hs::test
