#include "data/schema/installation.h"
#include "data/db/place_db.h"
#include "data/schema/schema_info.h"
#include "tests/schema/schema_test_support.h"
#include "tests/support/test_installation.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace hs::test {
namespace {

// Every table and column the program reads or writes, with the kind of value
// it holds: i integer, d decimal, t date-time, b binary, otherwise text.
// hs_* tables are the installation's own bookkeeping.
const QMap<QString, QString> &expectedTables()
{
    static const QMap<QString, QString> tables = {
        { "tcm.user",
            "id:i shopid:i shopname name userid pwd gender address fee:d power per role type:i" },
        { "tcm.version", "flag:i version" },
        { "tcm.shop", "id:i name contactname tel address" },
        { "tcm.pat", "patid:i shopid:i name gender age:i tel tel1:i address wrdate:t" },
        { "tcm.his_reg_a",
            "id:i outpatnum shopid:i patid:i drid:i clinictimes:i tcmdisease symids "
            "prcontent fee:d returnphone wrdate:t" },
        { "tcm_<year>.his_reg_a",
            "id:i outpatnum shopid:i patid:i drid:i clinictimes:i tcmdisease "
            "symids prcontent fee:d returnphone wrdate:t" },
        { "tcm.herb_shop",
            "aid:i shopid:i id:i type:i name pinyin price:d unit bigunit dosage useway "
            "spec stock:d classid:i sbf toxicity taboo supplier flag:i strlen:i maxdosage:d pregnancy" },
        { "tcm.visit_override", "id:i shopid:i outpatnum confirmedat:t userid username finding" },
        { "tcm.ope_shop",
            "shopid:i opeid:i name pinyin price:d disprice:d disdt1:t disdt2:t times:i "
            "class useway ids strlen:i" },
        { "img.img_bs", "shopid:i img:b" },
        { "ai_tcm.syn",
            "id:i name or weight symidstr differentialdiagnosisidstr cardinalsymptomidstr "
            "symmodidstr dep1 dep2 hintcontent negativesymidstr decweightsymidstr "
            "matchmodflag modpreidstr tre pre acuid:i reference isopen:i" },
        { "ai_tcm.syn_pre", "synid:i preid:i prename" },
        { "ai_tcm.pre", "preid:i herbids useway" },
        { "ai_tcm.pre_adjust", "synid:i type:i symid symname herids preid prename delherb" },
        { "ai_tcm.pre_herb_grp",
            "id:i symid:i type:i symlen:i syn pre presub herids heridssub ids "
            "idsnum pregrpnum author acuids acuuseway" },
        { "loc.aliases",
            "type:i id:i name2 pinyin ids classid:i mutex gender childtag stdtag extag strlen:i" },
        { "loc.symptom_option",
            "aid:i class title symid:i gender name2 mutex childtag tongtag classid:i" },
        { "loc.symptom_option_sub",
            "fid:i tag:i title symid:i gender name2 mutex childtag tongtag classid:i" },
        { "loc.ope", "id:i name2 ids pinyin class useway strlen:i" },
        { "loc.tbltree", "tblname tree" },
        { "loc.symptom_acu", "synid:i symid:i acuid acuname" },
        { "loc.pre", "preid:i herbids useway" },
    };
    return tables;
}

// "name:kind" pairs of a described table, without the constraint marks.
QString namesAndKinds(const QString &described)
{
    QStringList out;
    for (const QString &column : described.split(QStringLiteral(", "))) {
        const QStringList parts = column.split(QLatin1Char(':'));
        const QString kind = parts.value(1);
        const QString mark = kind == QLatin1String("integer") ? QStringLiteral(":i")
            : kind == QLatin1String("decimal")                ? QStringLiteral(":d")
            : kind == QLatin1String("date-time")              ? QStringLiteral(":t")
            : kind == QLatin1String("binary")                 ? QStringLiteral(":b")
                                                              : QString();
        out.append(parts.value(0) + mark);
    }
    return out.join(QLatin1Char(' '));
}

class SchemaLayout : public ::testing::TestWithParam<InstallSettings::Backend>
{
};

TEST_P(SchemaLayout, DeclaresEveryTableAndColumnTheProgramUses)
{
    ProvisionedInstallation inst(GetParam());
    if (!inst.skipReason().isEmpty())
        GTEST_SKIP() << str(inst.skipReason());
    ASSERT_TRUE(inst.result().ok) << str(inst.result().error);
    QString error;
    const QMap<QString, QString> shape = describeInstallation(inst.settings(), &error);
    ASSERT_TRUE(error.isEmpty()) << str(error);

    QStringList own;
    for (auto it = shape.begin(); it != shape.end(); ++it) {
        const QString table = it.key().section(QLatin1Char('.'), 1);
        if (table.startsWith(QLatin1String("hs_"))) {
            own.append(it.key());
            continue;
        }
        ASSERT_TRUE(expectedTables().contains(it.key())) << "unexpected table " << str(it.key());
        EXPECT_EQ(str(namesAndKinds(it.value())), str(expectedTables().value(it.key())))
            << str(it.key());
    }
    for (const QString &table : expectedTables().keys())
        EXPECT_TRUE(shape.contains(table)) << "missing " << str(table);
    // Every place keeps its schema version; the clinic data and the local file
    // keep the key check.
    // Both count wrong passwords. The central database also maps each
    // clinic's database login to its clinic and keeps the administrator's
    // limits, the archive run's lock and the sign-up log.
    const int central = GetParam() == InstallSettings::Backend::Postgres ? 4 : 0;
    EXPECT_EQ(own.size(), 5 + 2 + 1 + central) << str(own.join(QLatin1Char(' ')));
}

TEST_P(SchemaLayout, ClinicRowsNeedTheirClinicAndVisitNumbersAreUnique)
{
    ProvisionedInstallation inst(GetParam());
    if (!inst.skipReason().isEmpty())
        GTEST_SKIP() << str(inst.skipReason());
    ASSERT_TRUE(inst.result().ok) << str(inst.result().error);
    QString error;
    const QMap<QString, QString> shape = describeInstallation(inst.settings(), &error);
    for (const char *table : { "tcm.user", "tcm.pat", "tcm.his_reg_a", "tcm.herb_shop",
             "tcm.ope_shop", "tcm_<year>.his_reg_a", "img.img_bs" }) {
        EXPECT_TRUE(shape.value(QString::fromUtf8(table))
                        .contains(QRegularExpression(QStringLiteral("shopid:integer:notnull"))))
            << table;
    }
    for (const char *column : { "tcm.user id", "tcm.shop id", "tcm.pat patid", "tcm.his_reg_a id",
             "tcm.herb_shop aid", "tcm_<year>.his_reg_a id" }) {
        const QStringList parts = QString::fromUtf8(column).split(QLatin1Char(' '));
        EXPECT_TRUE(shape.value(parts[0]).contains(
            parts[1] + QStringLiteral(":integer:notnull:pk:identity")))
            << column;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaLayout, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

TEST(SchemaLayoutBothBackends, DeclareTheSameTablesColumnsAndConstraints)
{
    ProvisionedInstallation pg(InstallSettings::Backend::Postgres);
    if (!pg.skipReason().isEmpty())
        GTEST_SKIP() << str(pg.skipReason());
    ASSERT_TRUE(pg.result().ok) << str(pg.result().error);
    ProvisionedInstallation lite(InstallSettings::Backend::Sqlite);
    ASSERT_TRUE(lite.result().ok) << str(lite.result().error);
    QString error;
    auto pgShape = describeInstallation(pg.settings(), &error);
    // One clinic per embedded installation: no logins, limits or shared lock.
    for (const char *table : { "tcm.hs_clinic_role", "tcm.hs_archive_run", "tcm.hs_setting",
             "tcm.hs_sign_up_log" })
        pgShape.remove(QLatin1String(table));
    const auto liteShape = describeInstallation(lite.settings(), &error);
    ASSERT_TRUE(error.isEmpty()) << str(error);
    EXPECT_EQ(pgShape.keys(), liteShape.keys());
    for (auto it = liteShape.begin(); it != liteShape.end(); ++it)
        EXPECT_EQ(str(pgShape.value(it.key())), str(it.value())) << str(it.key());
}

class SchemaUpgrade : public ::testing::TestWithParam<InstallSettings::Backend>
{
};

TEST_P(SchemaUpgrade, IsANoOpOnACurrentInstallationAndRefusesANewerOne)
{
    ProvisionedInstallation inst(GetParam());
    if (!inst.skipReason().isEmpty())
        GTEST_SKIP() << str(inst.skipReason());
    ASSERT_TRUE(inst.result().ok) << str(inst.result().error);
    QStringList report;
    QString error;
    ASSERT_TRUE(upgradeInstallation(inst.settings(), &report, &error)) << str(error);
    ASSERT_EQ(report.size(), 5);
    for (const QString &line : report)
        EXPECT_TRUE(line.endsWith(QLatin1String("(current)"))) << str(line);

    {
        PlaceDb tcm(inst.settings(), QStringLiteral("tcm"));
        ASSERT_TRUE(tcm.open(PlaceDb::Mode::Existing, &error)) << str(error);
        ASSERT_TRUE(tcm.exec(QStringLiteral("INSERT INTO hs_schema_version (version, appliedAt) "
                                            "VALUES (?, ?)"),
            { 999, QStringLiteral("later") }, &error))
            << str(error);
    }
    report.clear();
    EXPECT_FALSE(upgradeInstallation(inst.settings(), &report, &error));
    EXPECT_NE(str(error).find("newer than this program"), std::string::npos) << str(error);
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaUpgrade, ::testing::ValuesIn(allBackends()),
    backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);

} // namespace
} // namespace hs::test
