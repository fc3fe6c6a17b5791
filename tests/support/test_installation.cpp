#include "tests/support/test_installation.h"

#include "data/db/sql_dialect.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace hs::test {

TestInstallation::TestInstallation(Backend backend)
    : TestInstallation(backend, Options {})
{
}

TestInstallation::TestInstallation(Backend backend, Options options)
    : m_backend(backend)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary program folder");
        return;
    }
    if (options.createLocalFile && !m_dir.touch(QStringLiteral("db/loc.db"))) {
        m_error = QStringLiteral("cannot create db/loc.db");
        return;
    }
    if (backend == Backend::Postgres) {
        m_skipReason = PgTestDatabase::skipReason();
        if (!m_skipReason.isEmpty())
            return;
        m_pg = std::make_unique<PgTestDatabase>(
            options.createCatalogues ? PgTestDatabase::defaultSchemas() : QStringList());
        if (!m_pg->isValid())
            m_error = m_pg->error();
        return;
    }
    if (options.createCatalogues) {
        for (const QString &name : PgTestDatabase::defaultSchemas()) {
            if (!addCatalogue(name, &m_error))
                return;
        }
    }
}

TestInstallation::~TestInstallation() = default;

QString TestInstallation::testKeyText()
{
    return QStringLiteral("hengsu-test-key-23chars");
}

InstallSettings TestInstallation::settings() const
{
    InstallSettings s = m_pg ? m_pg->settings(m_dir.path()) : InstallSettings();
    s.programDir = m_dir.path();
    s.backend = m_backend;
    s.keyText = testKeyText();
    s.siteBase = QStringLiteral("http://127.0.0.1:9/");
    return s;
}

bool TestInstallation::addCatalogue(const QString &name, QString *error) const
{
    if (m_pg)
        return m_pg->createSchema(name, error);
    if (m_dir.touch(QStringLiteral("db/%1.db").arg(name)))
        return true;
    if (error)
        *error = QStringLiteral("cannot create db/%1.db").arg(name);
    return false;
}

namespace {

// Runs `sql` on a throw-away SQLite connection to `mainFile` (or an in-memory
// database) with `attached` files under their base names.
bool sqliteExec(
    const QString &mainFile, const QFileInfoList &attached, const QString &sql, QString *error)
{
    static std::atomic<int> counter { 0 };
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString connection = QStringLiteral("hs_test_setup_%1").arg(++counter);
    bool ok = false;
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(mainFile.isEmpty() ? QStringLiteral(":memory:") : mainFile);
        ok = db.open();
        failure = db.lastError().text();
        for (const QFileInfo &file : attached) {
            if (!ok)
                break;
            if (!plain.match(file.completeBaseName()).hasMatch())
                continue;
            QSqlQuery attach(db);
            attach.prepare(
                QStringLiteral("ATTACH DATABASE :file AS %1").arg(file.completeBaseName()));
            attach.bindValue(QStringLiteral(":file"), file.absoluteFilePath());
            ok = attach.exec();
            failure = attach.lastError().text();
        }
        if (ok) {
            QSqlQuery q(db);
            ok = q.exec(adaptSql(sql, SqlDialect::Sqlite));
            failure = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok && error)
        *error = failure;
    return ok;
}

} // namespace

bool TestInstallation::exec(const QString &sql, QString *error) const
{
    if (m_pg)
        return m_pg->exec(adaptSql(sql, SqlDialect::Postgres), error);
    QFileInfoList catalogues
        = QDir(m_dir.dbDir()).entryInfoList({ QStringLiteral("*.db") }, QDir::Files);
    catalogues.removeIf([](const QFileInfo &f) { return f.fileName() == u"loc.db"; });
    return sqliteExec({}, catalogues, sql, error);
}

bool TestInstallation::execLocal(const QString &sql, QString *error) const
{
    return sqliteExec(m_dir.filePath(QStringLiteral("db/loc.db")), {}, sql, error);
}

QList<InstallSettings::Backend> allBackends()
{
    return { InstallSettings::Backend::Sqlite, InstallSettings::Backend::Postgres };
}

std::string backendName(InstallSettings::Backend backend)
{
    return backend == InstallSettings::Backend::Postgres ? "Postgres" : "Sqlite";
}

} // namespace hs::test
