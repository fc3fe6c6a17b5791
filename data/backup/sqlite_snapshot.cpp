#include "data/backup/sqlite_snapshot.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace hs {

namespace {

struct CloseDb
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct FinalizeStmt
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// How long a step waits for a writer of the program to finish its save.
constexpr int kBusyTimeoutMs = 10000;

// Waits for a writer in short steps: a desk's save holds the file only for
// moments, and the engine's own growing waits would miss the gaps between
// saves that follow each other closely.
int waitForWriter(void *, int attempt)
{
    constexpr int stepMs = 2;
    if (attempt * stepMs >= kBusyTimeoutMs)
        return 0;
    sqlite3_sleep(stepMs);
    return 1;
}

QString engineText(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool openDb(const QString &path, int flags, Db *db, QString *error)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    db->reset(raw);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("cannot open %1: %2")
                     .arg(path, raw ? engineText(raw) : QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    sqlite3_busy_handler(raw, waitForWriter, nullptr);
    sqlite3_extended_result_codes(raw, 1);
    return true;
}

bool exec(sqlite3 *db, const char *sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = message ? QString::fromUtf8(message) : engineText(db);
    sqlite3_free(message);
    return false;
}

// Every table's row count, tables by name. Names come from the file's own
// catalogue and are quoted as identifiers.
bool countRows(sqlite3 *db, QList<TableRows> *counts, QString *error)
{
    counts->clear();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db,
            "SELECT name FROM sqlite_master WHERE type = 'table' "
            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
            -1, &raw, nullptr)
        != SQLITE_OK) {
        *error = engineText(db);
        return false;
    }
    Stmt names(raw);
    QStringList tables;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(names.get())) == SQLITE_ROW)
        tables.append(QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(names.get(), 0))));
    if (rc != SQLITE_DONE) {
        *error = engineText(db);
        return false;
    }
    for (const QString &table : tables) {
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        const QByteArray sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr) != SQLITE_OK) {
            *error = QStringLiteral("%1: %2").arg(table, engineText(db));
            return false;
        }
        Stmt count(raw);
        if (sqlite3_step(count.get()) != SQLITE_ROW) {
            *error = QStringLiteral("%1: %2").arg(table, engineText(db));
            return false;
        }
        counts->append({ table, sqlite3_column_int64(count.get(), 0) });
    }
    return true;
}

bool integrityCheck(sqlite3 *db, QString *error)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &raw, nullptr) != SQLITE_OK) {
        *error = engineText(db);
        return false;
    }
    Stmt check(raw);
    QStringList problems;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)));
        if (line != QLatin1String("ok"))
            problems.append(line);
    }
    if (rc != SQLITE_DONE) {
        *error = engineText(db);
        return false;
    }
    if (!problems.isEmpty()) {
        *error = QStringLiteral("integrity check failed: ") + problems.mid(0, 3).join(u"; ");
        return false;
    }
    return true;
}

} // namespace

bool checkSqliteFile(const QString &path, QList<TableRows> *counts, QString *error)
{
    Db db;
    if (!openDb(path, SQLITE_OPEN_READONLY, &db, error))
        return false;
    QString why;
    if (!integrityCheck(db.get(), &why) || !countRows(db.get(), counts, &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool snapshotSqliteFile(
    const QString &source, const QString &copy, QList<TableRows> *counts, QString *error)
{
    QFile::remove(copy);
    bool ok = false;
    {
        Db src;
        Db dst;
        // Read-write without create: a journal left by a killed writer must be
        // rolled back before the file can be read, and a missing file stays missing.
        if (!openDb(source, SQLITE_OPEN_READWRITE, &src, error)
            || !openDb(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &dst, error))
            return false;
        QString why;
        // The counts and the copy come from the same read transaction.
        if (!exec(src.get(), "BEGIN", &why)
            || !countRows(src.get(), counts, &why)) {
            *error = QStringLiteral("%1: %2").arg(source, why);
        } else if (sqlite3_backup *b = sqlite3_backup_init(dst.get(), "main", src.get(), "main")) {
            const int rc = sqlite3_backup_step(b, -1);
            const int done = sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE && done == SQLITE_OK)
                ok = true;
            else
                *error = QStringLiteral("%1: the copy failed: %2").arg(source, engineText(dst.get()));
        } else {
            *error = QStringLiteral("%1: the copy failed: %2").arg(source, engineText(dst.get()));
        }
        exec(src.get(), "COMMIT", &why);
    }
    if (ok) {
        QList<TableRows> copied;
        QString why;
        if (!checkSqliteFile(copy, &copied, &why)) {
            *error = why;
            ok = false;
        } else if (copied != *counts) {
            *error = QStringLiteral("%1: the copy's row counts differ from the file's").arg(source);
            ok = false;
        }
    }
    if (!ok)
        QFile::remove(copy);
    return ok;
}

} // namespace hs
