#include "data/backup/server_dump.h"

#include "data/schema/central_access.h"
#include "data/schema/installation.h"
#include "data/db/place_db.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

namespace hs {

namespace {

// A value of a password file line: ':' and '\' escaped.
QString passFileValue(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return out;
}

// Runs a PostgreSQL client tool with the login's password in a temporary
// owner-only password file; false with the tool's own words on failure.
bool runTool(const InstallSettings &settings, const QString &program, const QStringList &args,
    const QString &workDir, QByteArray *output, QString *error)
{
    QTemporaryFile passFile(QDir(workDir).filePath(QStringLiteral(".pgpass-XXXXXX")));
    if (!passFile.open()) { // created owner-only (0600)
        *error = QStringLiteral("cannot write a password file in %1").arg(workDir);
        return false;
    }
    // Host, port and database are given on the command line; the file serves this child only.
    const QString line = QStringLiteral("*:*:*:%1:%2\n")
                             .arg(passFileValue(settings.login), passFileValue(settings.password));
    passFile.write(line.toUtf8());
    passFile.flush();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGPASSFILE"), passFile.fileName());
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start %1 (Debian package postgresql-client)").arg(program);
        return false;
    }
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    const QString stderrText = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2")
                     .arg(program, stderrText.isEmpty() ? QStringLiteral("exit %1").arg(p.exitCode()) : stderrText);
        return false;
    }
    if (output)
        *output = out;
    return true;
}

QStringList connectionArgs(const InstallSettings &settings)
{
    return { QStringLiteral("--host=") + settings.host,
        QStringLiteral("--port=") + QString::number(settings.port),
        QStringLiteral("--username=") + settings.login, QStringLiteral("--no-password") };
}

class Connection
{
public:
    explicit Connection(const InstallSettings &settings)
        : m_name(QStringLiteral("hs_server_dump_%1").arg(reinterpret_cast<quintptr>(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        configureServerConnection(db, settings, settings.database);
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Tables of the installation's schemas (tcm, ai_tcm, img, tcm_<year>), each counted.
bool countTables(QSqlDatabase db, QList<TableRows> *tables, QString *error)
{
    tables->clear();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT table_schema, table_name FROM information_schema.tables "
                               "WHERE table_type = 'BASE TABLE' ORDER BY 1, 2"))) {
        *error = sqlErrorText(q.lastError());
        return false;
    }
    QList<QPair<QString, QString>> names;
    while (q.next()) {
        const QString schema = q.value(0).toString();
        if (PlaceDb::isValidPlace(schema) && schema != QLatin1String("loc"))
            names.append({ schema, q.value(1).toString() });
    }
    q.finish();
    QSqlDriver *driver = db.driver();
    for (const auto &[schema, table] : names) {
        // Names from the server's own catalogue, quoted as identifiers.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1.%2")
                                .arg(driver->escapeIdentifier(schema, QSqlDriver::TableName),
                                    driver->escapeIdentifier(table, QSqlDriver::TableName));
        if (!q.exec(sql) || !q.next()) {
            *error = QStringLiteral("%1.%2: %3").arg(schema, table, sqlErrorText(q.lastError()));
            return false;
        }
        tables->append({ schema + u'.' + table, q.value(0).toLongLong() });
        q.finish();
    }
    return true;
}

} // namespace

bool countServerRows(const InstallSettings &settings, QList<TableRows> *tables, QString *error)
{
    Connection c(settings);
    if (!c.db().open()) {
        *error = unreachableServerText(settings, c.db().lastError());
        return false;
    }
    return countTables(c.db(), tables, error);
}

bool dumpServerDatabase(const InstallSettings &settings, const QString &dumpPath,
    const QString &workDir, ServerDump *dump, QString *error)
{
    Connection c(settings);
    QSqlDatabase db = c.db();
    if (!db.open()) {
        *error = unreachableServerText(settings, db.lastError());
        return false;
    }
    // The counts and the dump read one snapshot: pg_dump takes the one this
    // transaction exports, while the transaction stays open.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"))
        || !q.exec(QStringLiteral("SELECT pg_export_snapshot()")) || !q.next()) {
        *error = sqlErrorText(q.lastError());
        return false;
    }
    const QString snapshot = q.value(0).toString();
    q.finish();
    bool ok = countTables(db, &dump->tables, error);
    if (ok) {
        QStringList args = connectionArgs(settings);
        args << QStringLiteral("--dbname=") + settings.database << QStringLiteral("--format=custom")
             << QStringLiteral("--snapshot=") + snapshot << QStringLiteral("--file=") + dumpPath;
        ok = runTool(settings, QStringLiteral("pg_dump"), args, workDir, nullptr, error);
    }
    q.exec(QStringLiteral("COMMIT"));
    return ok;
}

bool checkServerDump(const QString &dumpPath, const QList<TableRows> &expected, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("pg_restore"), { QStringLiteral("--list"), dumpPath });
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start pg_restore (Debian package postgresql-client)");
        return false;
    }
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("the dump is not readable: %1")
                     .arg(QString::fromUtf8(p.readAllStandardError()).trimmed());
        return false;
    }
    // Lines such as "3391; 0 16411 TABLE DATA tcm his_reg_a hengsu_owner".
    const QString list = QString::fromUtf8(p.readAllStandardOutput());
    for (const TableRows &t : expected) {
        const QString schema = t.table.section(u'.', 0, 0);
        const QString table = t.table.section(u'.', 1);
        if (!list.contains(QStringLiteral(" TABLE DATA %1 %2 ").arg(schema, table))) {
            *error = QStringLiteral("the dump holds no data of %1").arg(t.table);
            return false;
        }
    }
    return true;
}

bool restoreServerDump(const InstallSettings &settings, const QString &dumpPath,
    const QString &workDir, const QList<TableRows> &expected, QString *error)
{
    bool created = false;
    if (!ensureServerDatabase(settings, &created, error))
        return false;
    QStringList places;
    if (!existingPlaces(settings, &places, error))
        return false;
    places.removeAll(QStringLiteral("loc"));
    if (!places.isEmpty()) {
        *error = QStringLiteral("the database %1 is not empty (it holds %2); a dump is restored "
                                "only into an empty database")
                     .arg(settings.database, places.join(u", "));
        return false;
    }
    QStringList args = connectionArgs(settings);
    args << QStringLiteral("--dbname=") + settings.database << QStringLiteral("--exit-on-error")
         << QStringLiteral("--single-transaction") << dumpPath;
    if (!runTool(settings, QStringLiteral("pg_restore"), args, workDir, nullptr, error))
        return false;
    if (!applyCentralAccess(settings, error))
        return false;
    QList<TableRows> restored;
    if (!countServerRows(settings, &restored, error))
        return false;
    if (restored != expected) {
        *error = QStringLiteral("the restored tables' rows differ from the backup's manifest");
        return false;
    }
    return true;
}

} // namespace hs
