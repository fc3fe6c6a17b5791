#pragma once

#include "data/db/install_settings.h"

#include <QString>
#include <QStringList>

namespace hs::test {

// A throw-away PostgreSQL database with a unique name on the server named by
// HENGSU_TEST_PG_HOST/PORT/USER/PASSWORD/DB, dropped (connections and all)
// when the object goes. Tests skip when skipReason() is not empty:
//   if (const QString why = PgTestDatabase::skipReason(); !why.isEmpty())
//       GTEST_SKIP() << why.toStdString();
//   PgTestDatabase pg;                 // schemas tcm, ai_tcm, img
//   ASSERT_TRUE(pg.isValid()) << pg.error().toStdString();
//   TDMServer db(pg.settings(dir.path()), &sink);
class PgTestDatabase
{
public:
    static QString skipReason(); // empty when set, or when the run requires the server
    static bool required();       // HENGSU_TEST_REQUIRE_PG=1 or CI=true

    explicit PgTestDatabase(const QStringList &schemas = defaultSchemas());
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase &) = delete;
    PgTestDatabase &operator=(const PgTestDatabase &) = delete;

    static QStringList defaultSchemas(); // tcm, ai_tcm, img

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }

    // Settings of an installation in `programDir` that uses this database.
    InstallSettings settings(const QString &programDir) const;
    // Runs one setup statement (DDL) on the database as the administrator.
    bool exec(const QString &sql, QString *error = nullptr) const;
    // Creates a schema such as tcm_2023.
    bool createSchema(const QString &schema, QString *error = nullptr) const;

private:
    static QString missingVariables();
    bool adminExec(const QString &database, const QString &sql, QString *error) const;

    QString m_name;
    QString m_error;
    bool m_valid = false;
};

} // namespace hs::test
