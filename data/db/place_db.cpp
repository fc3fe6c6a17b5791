#include "data/db/place_db.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace hs {

namespace {

QString nextConnectionName(const QString &place)
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("hs_schema_%1_%2").arg(place).arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

QString sqlErrorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text;
}

void configureServerConnection(
    QSqlDatabase &db, const InstallSettings &settings, const QString &database)
{
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(database);
    db.setUserName(settings.login);
    db.setPassword(settings.password);
    db.setConnectOptions(QStringLiteral("connect_timeout=8"));
}

QString unreachableServerText(const InstallSettings &settings, const QSqlError &error)
{
    return QStringLiteral("cannot reach the database server %1:%2 (database %3): %4")
        .arg(settings.host)
        .arg(settings.port)
        .arg(settings.database, sqlErrorText(error));
}

PlaceDb::PlaceDb(const InstallSettings &settings, QString place)
    : m_settings(settings)
    , m_place(std::move(place))
{
    m_postgres = m_settings.backend == InstallSettings::Backend::Postgres
        && m_place != QLatin1String("loc");
}

PlaceDb::~PlaceDb()
{
    close();
}

bool PlaceDb::isValidPlace(const QString &place)
{
    static const QStringList fixed = { QStringLiteral("tcm"), QStringLiteral("ai_tcm"),
        QStringLiteral("img"), QStringLiteral("loc") };
    return fixed.contains(place) || isArchivePlace(place);
}

bool PlaceDb::isArchivePlace(const QString &place)
{
    static const QRegularExpression re(QStringLiteral("^tcm_[0-9]{4}$"));
    return re.match(place).hasMatch();
}

QString PlaceDb::archivePlace(int year)
{
    return QStringLiteral("tcm_%1").arg(year, 4, 10, QLatin1Char('0'));
}

QString PlaceDb::layout() const
{
    return isArchivePlace(m_place) ? QStringLiteral("tcm_year") : m_place;
}

QString PlaceDb::filePath() const
{
    return QDir(m_settings.dbDir()).filePath(m_place + QStringLiteral(".db"));
}

bool PlaceDb::isOpen() const
{
    return !m_connection.isEmpty() && QSqlDatabase::database(m_connection, false).isOpen();
}

QSqlDatabase PlaceDb::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

QString PlaceDb::quote(const QString &identifier) const
{
    return db().driver()->escapeIdentifier(identifier, QSqlDriver::FieldName);
}

bool PlaceDb::open(Mode mode, QString *error)
{
    close();
    if (!isValidPlace(m_place)) {
        *error = QStringLiteral("'%1' is not a place of an installation").arg(m_place);
        return false;
    }
    m_connection = nextConnectionName(m_place);
    if (!m_postgres) {
        const QString path = filePath();
        if (mode == Mode::Existing && !QFileInfo::exists(path)) {
            *error = QStringLiteral("%1 is missing").arg(QDir::toNativeSeparators(path));
            close();
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            *error = QStringLiteral("cannot open %1: %2")
                         .arg(QDir::toNativeSeparators(path), sqlErrorText(db.lastError()));
            close();
            return false;
        }
        return true;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    configureServerConnection(db, m_settings, m_settings.database);
    if (!db.open()) {
        *error = unreachableServerText(m_settings, db.lastError());
        close();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM information_schema.schemata WHERE schema_name = ?"));
    q.addBindValue(m_place);
    if (!q.exec()) {
        *error = sqlErrorText(q.lastError());
        close();
        return false;
    }
    const bool exists = q.next();
    q.finish();
    if (!exists && mode == Mode::Existing) {
        *error
            = QStringLiteral("the database %1 has no schema %2").arg(m_settings.database, m_place);
        close();
        return false;
    }
    // The place name is one of a fixed set (checked above), so it may stand in
    // the statement text; identifiers cannot be bound.
    const QString schema = quote(m_place);
    if ((!exists && !exec(QStringLiteral("CREATE SCHEMA %1").arg(schema), {}, error))
        || !exec(QStringLiteral("SET search_path TO %1").arg(schema), {}, error)
        || !exec(QStringLiteral("SET client_min_messages TO warning"), {}, error)) {
        close();
        return false;
    }
    return true;
}

bool PlaceDb::exec(const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery q(db());
    // Statements without values run unprepared: the server cannot prepare
    // schema statements.
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        *error = QStringLiteral("%1: %2").arg(m_place, sqlErrorText(q.lastError()));
        return false;
    }
    return true;
}

void PlaceDb::close()
{
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

} // namespace hs
