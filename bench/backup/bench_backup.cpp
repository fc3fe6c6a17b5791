// How long a backup of an embedded installation takes and how large it is:
// the demo installation (delivered knowledge, demo clinic), and the same with
// generated visits added (100,000 by default), each visit a copy of a demo
// visit's texts under a new outpatient number, spread over two years.
//   hs_backup_bench [--visits N] [--runs R]

#include "data/backup/install_backup.h"
#include "data/backup/sqlite_snapshot.h"
#include "data/schema/provision.h"
#include "tests/support/temp_program_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace {

bool addVisits(const QString &tcmPath, int count)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(tcmPath).constData(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *ins = nullptr;
    ok = ok
        && sqlite3_prepare_v2(db,
               "INSERT INTO his_reg_a (outpatNum, shopId, patId, drId, clinicTimes, tcmDisease, "
               "symIds, prContent, fee, returnPhone, wrDate) "
               "SELECT ?1, shopId, patId + (?2 % 500), drId, 1 + (?2 % 9), tcmDisease, symIds, "
               "prContent, fee + (?2 % 37), returnPhone, datetime('2025-01-01', '+' || (?2 % 700) "
               "|| ' days', '+' || (?2 % 600) || ' minutes') FROM his_reg_a "
               "WHERE outpatNum NOT LIKE 'G%' ORDER BY id LIMIT 1 OFFSET (?2 % ?3)",
               -1, &ins, nullptr)
            == SQLITE_OK;
    sqlite3_stmt *n = nullptr;
    int demo = 0;
    if (ok && sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM his_reg_a", -1, &n, nullptr) == SQLITE_OK
        && sqlite3_step(n) == SQLITE_ROW)
        demo = sqlite3_column_int(n, 0);
    sqlite3_finalize(n);
    ok = ok && demo > 0;
    for (int i = 0; ok && i < count; ++i) {
        const QByteArray num = QStringLiteral("G%1").arg(i, 7, 10, QLatin1Char('0')).toLatin1();
        sqlite3_bind_text(ins, 1, num.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 2, i);
        sqlite3_bind_int(ins, 3, demo);
        ok = sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

int measure(const char *label, int visits, int runs)
{
    hs::test::TempProgramDir dir;
    hs::InstallSettings s;
    s.programDir = dir.path();
    hs::ProvisionOptions o;
    o.knowledgeDir = QStringLiteral(HS_SOURCE_DIR "/knowledge");
    o.demo = true;
    const hs::ProvisionResult p = hs::provisionInstallation(s, o);
    if (!p.ok) {
        std::fprintf(stderr, "provision: %s\n", qPrintable(p.error));
        return 1;
    }
    if (visits > 0 && !addVisits(dir.dbDir() + QStringLiteral("/tcm.db"), visits)) {
        std::fprintf(stderr, "cannot add the generated visits\n");
        return 1;
    }
    // The part that holds the file against a desk's save: the copy inside one
    // read transaction; the checks after it run on the copy.
    {
        const QString tcm = dir.dbDir() + QStringLiteral("/tcm.db");
        const QString copy = dir.filePath(QStringLiteral("tcm-copy.db"));
        QList<hs::TableRows> counts;
        QString error;
        QElapsedTimer t;
        t.start();
        if (!hs::snapshotSqliteFile(tcm, copy, &counts, &error)) {
            std::fprintf(stderr, "snapshot: %s\n", qPrintable(error));
            return 1;
        }
        const qint64 snapshot = t.restart();
        if (!hs::checkSqliteFile(copy, &counts, &error)) {
            std::fprintf(stderr, "check: %s\n", qPrintable(error));
            return 1;
        }
        const qint64 check = t.elapsed();
        std::printf("%-28s tcm.db %.1f MiB: copy and check %lld ms, of which the check of the "
                    "copy %lld ms (the source is held for the rest)\n",
            label, double(QFileInfo(tcm).size()) / 1048576.0, static_cast<long long>(snapshot),
            static_cast<long long>(check));
        QFile::remove(copy);
    }
    for (int run = 1; run <= runs; ++run) {
        hs::BackupOptions b;
        b.now = QDateTime(QDate(2026, 12, 1), QTime(18, 0)).addDays(run);
        const hs::BackupResult r = hs::backupInstallation(p.settings, b);
        if (!r.ok) {
            std::fprintf(stderr, "backup: %s\n", qPrintable(r.error));
            return 1;
        }
        std::printf("%-28s run %d: %lld visits, databases %.1f MiB -> backup %.1f MiB in %lld ms\n",
            label, run, static_cast<long long>(r.manifest.visits()),
            double(r.sourceBytes) / 1048576.0, double(r.size) / 1048576.0,
            static_cast<long long>(r.milliseconds));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int visits = 100000;
    int runs = 3;
    if (const qsizetype i = args.indexOf(QStringLiteral("--visits")); i > 0 && i + 1 < args.size())
        visits = args[i + 1].toInt();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i > 0 && i + 1 < args.size())
        runs = qMax(1, args[i + 1].toInt());
    if (const int rc = measure("demo installation", 0, runs))
        return rc;
    return measure(qPrintable(QStringLiteral("with %1 generated visits").arg(visits)), visits, runs);
}
