#pragma once

#include "data/db/install_settings.h"
#include "tests/support/pg_test_database.h"
#include "tests/support/temp_program_dir.h"

#include <QStringList>

#include <memory>
#include <string>

namespace hs::test {

// A throw-away installation for either backend: a temporary program folder
// with db/, and the catalogues tcm, ai_tcm and img as empty SQLite files in
// db/ or as schemas of a fresh PostgreSQL database. db/loc.db (always SQLite)
// is created empty too. Tables are the test's own business.
//
//   class MyTest : public ::testing::TestWithParam<InstallSettings::Backend> {};
//   TEST_P(MyTest, Something) {
//       TestInstallation inst(GetParam());
//       if (!inst.skipReason().isEmpty()) GTEST_SKIP() << inst.skipReason().toStdString();
//       ASSERT_TRUE(inst.isValid()) << inst.error().toStdString();
//       RecordingSink sink;
//       TDMServer db(inst.settings(), &sink);
//       ...
//   }
//   INSTANTIATE_TEST_SUITE_P(Backends, MyTest, ::testing::ValuesIn(allBackends()),
//       backendTestName<::testing::TestParamInfo<InstallSettings::Backend>>);
class TestInstallation
{
public:
    using Backend = InstallSettings::Backend;

    struct Options
    {
        bool createCatalogues = true; // tcm, ai_tcm, img (files or schemas)
        bool createLocalFile = true; // db/loc.db
    };

    explicit TestInstallation(Backend backend);
    TestInstallation(Backend backend, Options options);
    ~TestInstallation();

    QString skipReason() const { return m_skipReason; } // PostgreSQL not configured
    bool isValid() const { return m_error.isEmpty() && m_skipReason.isEmpty(); }
    QString error() const { return m_error; }

    Backend backend() const { return m_backend; }
    InstallSettings settings() const; // with a fixed 23-character test key text
    const TempProgramDir &dir() const { return m_dir; }
    PgTestDatabase *postgres() const { return m_pg.get(); } // null for SQLite

    // Adds a catalogue such as "tcm_2023": db/tcm_2023.db or a schema.
    bool addCatalogue(const QString &name, QString *error = nullptr) const;
    // Runs one setup statement (DDL or rows) on the catalogues, outside the
    // data module, written as for it ("ai_tcm.syn", "[OR]", "tcm_2023.his_reg_a").
    bool exec(const QString &sql, QString *error = nullptr) const;
    // The same on the local file db/loc.db (always SQLite; tables unqualified).
    bool execLocal(const QString &sql, QString *error = nullptr) const;

    static QString testKeyText(); // 23 ASCII characters

private:
    Backend m_backend;
    TempProgramDir m_dir;
    std::unique_ptr<PgTestDatabase> m_pg;
    QString m_skipReason;
    QString m_error;
};

// Both backends, for INSTANTIATE_TEST_SUITE_P.
QList<InstallSettings::Backend> allBackends();
// "Sqlite" / "Postgres": names of parameterised tests.
std::string backendName(InstallSettings::Backend backend);
template <typename Info> std::string backendTestName(const Info &info)
{
    return backendName(info.param);
}

} // namespace hs::test
