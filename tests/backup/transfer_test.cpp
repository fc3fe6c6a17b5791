// One clinic between the central server and a standalone embedded
// installation: exported, removed from the server and imported again, its
// visits come back byte for byte and the other clinics stay as they were; an
// import that would clash is refused with nothing written.
#include "data/backup/clinic_transfer.h"
#include "data/db/place_db.h"
#include "tests/support/provisioned_install.h"
#include "tests/support/temp_program_dir.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace hs;
using namespace hs::test;

namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

// Every row of a query, values as the server writes them, joined by "|".
QStringList rows(const InstallSettings &s, const QString &sql)
{
    PlaceDb db(s, QStringLiteral("tcm"));
    QString error;
    if (!db.open(PlaceDb::Mode::Existing, &error))
        return { error };
    QSqlQuery q(db.db());
    if (!q.exec(sql))
        return { QStringLiteral("failed: ") + sql };
    QStringList out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values.append(q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out.append(values.join(u'|'));
    }
    return out;
}

const QString kVisits = QStringLiteral(
    "SELECT outpatNum, shopId, patId, drId, clinicTimes, tcmDisease, symIds, prContent, "
    "fee::text, returnPhone, wrDate::text FROM %1 WHERE shopId %2 ORDER BY outpatNum");

QStringList clinicRows(const InstallSettings &s, const QString &condition)
{
    QStringList all;
    for (const QString &table : { QStringLiteral("tcm.his_reg_a"), QStringLiteral("tcm_2025.his_reg_a") })
        all += rows(s, kVisits.arg(table, condition));
    for (const QString &sql :
        { QStringLiteral("SELECT * FROM tcm.pat WHERE shopId %1 ORDER BY PatId"),
            QStringLiteral("SELECT * FROM tcm.\"user\" WHERE shopId %1 ORDER BY id"),
            QStringLiteral("SELECT * FROM tcm.herb_shop WHERE shopId %1 ORDER BY aid"),
            QStringLiteral("SELECT * FROM tcm.ope_shop WHERE shopId %1 ORDER BY OpeId"),
            QStringLiteral("SELECT * FROM tcm.shop WHERE id %1 ORDER BY id") })
        all += rows(s, sql.arg(condition));
    return all;
}

TEST(ClinicTransfer, ExportThenImportRoundTripsTheClinicAndLeavesOthersAlone)
{
    TempProgramDir adminDir;
    InstallSettings requested;
    requested.programDir = adminDir.path();
    ProvisionOptions o;
    o.demo = true;
    o.today = QDate(2026, 12, 15);
    const ProvisionedInstall central = ProvisionForTest(InstallSettings::Backend::Postgres, requested, o);
    if (!central.skipReason.isEmpty())
        GTEST_SKIP() << str(central.skipReason);
    ASSERT_TRUE(central.ok()) << str(central.error);
    const int shop = central.demo->shopId;
    const QString mine = QStringLiteral("= %1").arg(shop);
    const QString others = QStringLiteral("<> %1").arg(shop);
    const QStringList visitsBefore = rows(central.settings, kVisits.arg(QStringLiteral("tcm.his_reg_a"), mine))
        + rows(central.settings, kVisits.arg(QStringLiteral("tcm_2025.his_reg_a"), mine));
    ASSERT_GT(visitsBefore.size(), 2);
    const QStringList clinicBefore = clinicRows(central.settings, mine);
    const QStringList othersBefore = clinicRows(central.settings, others);
    ASSERT_FALSE(othersBefore.isEmpty());

    TempProgramDir standalone;
    TransferOptions t;
    t.shopId = shop;
    const TransferResult exported = exportClinic(central.settings, standalone.path(), {}, t);
    ASSERT_TRUE(exported.ok) << str(exported.error);
    EXPECT_EQ(exported.visits, visitsBefore.size());

    // The clinic leaves the server.
    for (const QString &sql :
        { QStringLiteral("DELETE FROM tcm_2025.his_reg_a WHERE shopId %1"),
            QStringLiteral("DELETE FROM tcm.his_reg_a WHERE shopId %1"),
            QStringLiteral("DELETE FROM tcm.pat WHERE shopId %1"),
            QStringLiteral("DELETE FROM tcm.\"user\" WHERE shopId %1"),
            QStringLiteral("DELETE FROM tcm.herb_shop WHERE shopId %1"),
            QStringLiteral("DELETE FROM tcm.ope_shop WHERE shopId %1"),
            QStringLiteral("DELETE FROM img.img_bs WHERE shopid %1"),
            QStringLiteral("DELETE FROM tcm.hs_clinic_role WHERE shopId %1"),
            QStringLiteral("DELETE FROM tcm.shop WHERE id %1") })
        ASSERT_TRUE(central.pg->exec(sql.arg(mine))) << str(sql);
    ASSERT_TRUE(clinicRows(central.settings, mine).isEmpty());

    InstallSettings embedded = central.settings;
    embedded.programDir = standalone.path();
    embedded.backend = InstallSettings::Backend::Sqlite;
    const TransferResult imported = transferClinic(embedded, central.settings, t);
    ASSERT_TRUE(imported.ok) << str(imported.error);
    EXPECT_EQ(imported.visits, visitsBefore.size());
    EXPECT_EQ(clinicRows(central.settings, mine), clinicBefore);
    EXPECT_EQ(clinicRows(central.settings, others), othersBefore);

    // Again: every row would clash; refused, nothing written.
    const TransferResult again = transferClinic(embedded, central.settings, t);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.error.contains(QLatin1String("refused"))) << str(again.error);
    EXPECT_EQ(clinicRows(central.settings, mine), clinicBefore);
    EXPECT_EQ(clinicRows(central.settings, others), othersBefore);
}

} // namespace
