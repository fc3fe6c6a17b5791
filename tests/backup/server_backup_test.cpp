// The central server's backup: a pg_dump in the same checked, rotated archive,
// restored into an empty database with every table's rows as they were, and
// refused into a database that still holds the installation.
#include "data/backup/backup_archive.h"
#include "data/backup/install_backup.h"
#include "data/backup/install_restore.h"
#include "data/backup/server_dump.h"
#include "data/schema/installation.h"
#include "tests/support/provisioned_install.h"
#include "tests/support/temp_program_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace hs;
using namespace hs::test;

namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

class ServerBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallSettings requested;
        requested.programDir = dir.path();
        ProvisionOptions o;
        o.demo = true;
        o.today = QDate(2026, 12, 15);
        inst = ProvisionForTest(InstallSettings::Backend::Postgres, requested, o);
        if (!inst.skipReason.isEmpty())
            GTEST_SKIP() << str(inst.skipReason);
        ASSERT_TRUE(inst.ok()) << str(inst.error);
    }

    TempProgramDir dir;
    ProvisionedInstall inst;
};

TEST_F(ServerBackup, DumpsRestoresIntoAnEmptyDatabaseAndRefusesAFullOne)
{
    QList<TableRows> before;
    QString error;
    ASSERT_TRUE(countServerRows(inst.settings, &before, &error)) << str(error);

    BackupOptions o;
    o.now = QDateTime(QDate(2026, 12, 15), QTime(18, 0));
    const BackupResult r = backupInstallation(inst.settings, o);
    ASSERT_TRUE(r.ok) << str(r.error);
    EXPECT_EQ(r.manifest.backend, QStringLiteral("postgres"));
    ASSERT_NE(r.manifest.file(QStringLiteral("hengsu.dump")), nullptr);
    EXPECT_EQ(r.manifest.file(QStringLiteral("hengsu.dump"))->tables, before);
    EXPECT_GT(r.manifest.visits(), 0);
    QFile zip(r.file);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    const QByteArray bytes = zip.readAll();
    EXPECT_FALSE(bytes.contains(inst.settings.password.toUtf8()));
    EXPECT_FALSE(bytes.contains(inst.settings.keyText.toUtf8()));

    // The installation is still there: refused, nothing changed.
    const RestoreResult full = restoreInstallation(inst.settings, r.file, {});
    EXPECT_FALSE(full.ok);
    EXPECT_TRUE(full.error.contains(QLatin1String("not empty"))) << str(full.error);

    QStringList places;
    ASSERT_TRUE(existingPlaces(inst.settings, &places, &error)) << str(error);
    ASSERT_TRUE(dropServerSchemas(inst.settings, places, &error)) << str(error);
    const RestoreResult restored = restoreInstallation(inst.settings, r.file, {});
    ASSERT_TRUE(restored.ok) << str(restored.error);
    QList<TableRows> after;
    ASSERT_TRUE(countServerRows(inst.settings, &after, &error)) << str(error);
    EXPECT_EQ(after, before);
}

} // namespace
