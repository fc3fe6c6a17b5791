#include "tests/support/pg_test_database.h"

#include "tests/support/temp_program_dir.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace hs::test {

namespace {

const char *const kVariables[] = { "HENGSU_TEST_PG_HOST", "HENGSU_TEST_PG_PORT",
    "HENGSU_TEST_PG_USER", "HENGSU_TEST_PG_PASSWORD", "HENGSU_TEST_PG_DB" };

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

bool isPlainName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString uniqueName()
{
    static std::atomic<int> counter { 0 };
    return QStringLiteral("hs_test_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
}

} // namespace

// Empty when the server variables are set. A run that requires the server
// (HENGSU_TEST_REQUIRE_PG=1, as the test script sets it) never skips: the
// missing variables then become the database's error and the test fails.
QString PgTestDatabase::skipReason()
{
    if (required())
        return {};
    return missingVariables();
}

bool PgTestDatabase::required()
{
    return env("HENGSU_TEST_REQUIRE_PG") == QLatin1String("1")
        || env("CI") == QLatin1String("true");
}

QString PgTestDatabase::missingVariables()
{
    for (const char *name : kVariables) {
        if (env(name).isEmpty())
            return QStringLiteral("PostgreSQL tests need %1 (see scripts/pg.sh)")
                .arg(QLatin1String(name));
    }
    return {};
}

QStringList PgTestDatabase::defaultSchemas()
{
    return { QStringLiteral("tcm"), QStringLiteral("ai_tcm"), QStringLiteral("img") };
}

PgTestDatabase::PgTestDatabase(const QStringList &schemas)
{
    ensureCoreApplication();
    m_error = missingVariables();
    if (!m_error.isEmpty())
        return;
    const QString name = uniqueName();
    if (!adminExec(
            env("HENGSU_TEST_PG_DB"), QStringLiteral("CREATE DATABASE %1").arg(name), &m_error))
        return;
    m_name = name;
    for (const QString &schema : schemas) {
        if (!createSchema(schema, &m_error))
            return;
    }
    m_valid = true;
}

PgTestDatabase::~PgTestDatabase()
{
    if (m_name.isEmpty())
        return;
    adminExec(env("HENGSU_TEST_PG_DB"),
        QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name), nullptr);
    // The clinic logins and group roles an installation made carry the
    // database's name; roles outlive databases, so they go here too.
    adminExec(env("HENGSU_TEST_PG_DB"),
        QStringLiteral("DO $$DECLARE r TEXT; BEGIN FOR r IN SELECT rolname FROM pg_roles "
                       "WHERE rolname LIKE '%1\\_%' LOOP EXECUTE format('DROP ROLE %I', r); "
                       "END LOOP; END$$")
            .arg(m_name),
        nullptr);
}

InstallSettings PgTestDatabase::settings(const QString &programDir) const
{
    InstallSettings s;
    s.programDir = programDir;
    s.backend = InstallSettings::Backend::Postgres;
    s.host = env("HENGSU_TEST_PG_HOST");
    s.port = env("HENGSU_TEST_PG_PORT").toInt();
    s.database = m_name;
    s.login = env("HENGSU_TEST_PG_USER");
    s.password = env("HENGSU_TEST_PG_PASSWORD");
    return s;
}

bool PgTestDatabase::exec(const QString &sql, QString *error) const
{
    return adminExec(m_name, sql, error);
}

bool PgTestDatabase::createSchema(const QString &schema, QString *error) const
{
    if (!isPlainName(schema)) {
        if (error)
            *error = QStringLiteral("bad schema name %1").arg(schema);
        return false;
    }
    return exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema), error);
}

bool PgTestDatabase::adminExec(const QString &database, const QString &sql, QString *error) const
{
    static std::atomic<int> counter { 0 };
    const QString connection = QStringLiteral("hs_pg_admin_%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(env("HENGSU_TEST_PG_HOST"));
        db.setPort(env("HENGSU_TEST_PG_PORT").toInt());
        db.setDatabaseName(database);
        db.setUserName(env("HENGSU_TEST_PG_USER"));
        db.setPassword(env("HENGSU_TEST_PG_PASSWORD"));
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace hs::test
