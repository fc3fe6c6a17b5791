#include "data/schema/visit_archive.h"

#include "data/schema/central_access.h"

#include "data/db/place_db.h"
#include "data/schema/schema_info.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QLoggingCategory>
#include <QThread>

#include <memory>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace hs {

Q_LOGGING_CATEGORY(lcArchive, "hengsu.schema.archive")

namespace {

// Every column but the row id, which each table numbers itself.
const QString kColumns = QStringLiteral("outpatNum, shopId, patId, drId, clinicTimes, tcmDisease, "
                                        "symIds, prContent, fee, returnPhone, wrDate");

bool ensurePlace(const InstallSettings &s, const QString &place, QString *error)
{
    PlaceDb db(s, place);
    if (!db.open(PlaceDb::Mode::Create, error))
        return false;
    int from = 0;
    int to = 0;
    return upgradePlace(db, &from, &to, error);
}

bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        *error = sqlErrorText(q.lastError());
    return ok;
}

// Count and SHA-256 of the rows a select returns (ordered by outpatNum).
bool digest(QSqlQuery &q, const QString &sql, const QVariantList &values, int *count,
    QByteArray *sum, QString *error)
{
    if (!run(q, sql, values, error))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *count = 0;
    while (q.next()) {
        ++*count;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = q.value(i);
            hash.addData(v.isNull() ? QByteArrayView("\x01N") : QByteArrayView("\x01V"));
            hash.addData(v.toString().toUtf8());
        }
        hash.addData(QByteArrayView("\x02"));
    }
    q.finish();
    *sum = hash.result();
    return true;
}

// How long a batch waits for a visit a workstation is writing at that moment,
// and how often it tries again before the run stops with a message.
constexpr int kLockWaitMs = 5000;
constexpr int kLockAttempts = 5;

bool lockTimedOut(const QString &error)
{
    return error.contains(QLatin1String("55P03"))
        || error.contains(QLatin1String("lock timeout"), Qt::CaseInsensitive);
}

// One archive run at a time. The central database holds the lock on an
// owner-only table (no clinic can take or hold it) for as long as the run's
// own connection lives; the embedded database a lock file beside its files.
class RunLock
{
public:
    RunLock(const InstallSettings &settings, int year)
        : m_tcm(settings, QStringLiteral("tcm"))
    {
        if (settings.backend != InstallSettings::Backend::Postgres) {
            m_file = std::make_unique<QLockFile>(
                QDir(settings.dbDir()).filePath(QStringLiteral("archive.lock")));
            m_file->setStaleLockTime(0);
            if (!m_file->tryLock(0))
                m_error = QStringLiteral("another archive run is in progress on this "
                                         "installation; wait for it to finish");
            return;
        }
        if (!m_tcm.open(PlaceDb::Mode::Existing, &m_error))
            return;
        QSqlDatabase db = m_tcm.db();
        QSqlQuery q(db);
        if (!db.transaction()) {
            m_error = sqlErrorText(db.lastError());
            return;
        }
        // This connection only waits: the server must not end it for idling.
        q.exec(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0"));
        // A few seconds, so the lock of a run killed a moment ago is gone by then.
        q.exec(QStringLiteral("SET LOCAL lock_timeout = 3000"));
        if (!q.exec(QStringLiteral("LOCK TABLE hs_archive_run IN EXCLUSIVE MODE"))) {
            const QString why = sqlErrorText(q.lastError());
            db.rollback();
            if (lockTimedOut(why) || why.contains(QLatin1String("could not obtain")))
                m_error = QStringLiteral("another archive run is in progress on this database; "
                                         "wait for it to finish");
            else if (why.contains(QLatin1String("42P01")) || why.contains(QLatin1String("does not exist")))
                m_error = QStringLiteral("the database is older than this program; run "
                                         "hengsu-admin upgrade first");
            else
                m_error = why;
            return;
        }
        q.prepare(QStringLiteral("UPDATE hs_archive_run SET year = ?, startedAt = LOCALTIMESTAMP"));
        q.addBindValue(year);
        q.exec();
    }
    ~RunLock()
    {
        if (m_tcm.isOpen())
            m_tcm.db().rollback();
    }
    QString error() const { return m_error; }

private:
    PlaceDb m_tcm;
    std::unique_ptr<QLockFile> m_file;
    QString m_error;
};

} // namespace

ArchiveResult archiveVisitYear(const InstallSettings &settings, const ArchiveOptions &options)
{
    ArchiveResult r;
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    const int year = options.year;
    if (year < 1000 || year > 9999) {
        r.error = QStringLiteral("--year needs a four-digit year");
        return r;
    }
    if (year >= today.year()) {
        r.error = QStringLiteral("%1 has not ended yet; only a finished year can be archived")
                      .arg(year);
        return r;
    }
    auto at = [&](ArchivePoint point) { return !options.checkpoint || options.checkpoint(point); };
    const RunLock running(settings, year);
    if (!running.error().isEmpty()) {
        r.error = running.error();
        return r;
    }
    const QString place = PlaceDb::archivePlace(year);
    if (!ensurePlace(settings, place, &r.error)
        || !ensurePlace(settings, PlaceDb::archivePlace(year + 1), &r.error))
        return r;
    // On the central database an archive gets the clinics' row policies before
    // any visit is moved into it.
    if (settings.backend == InstallSettings::Backend::Postgres
        && (!applyArchiveAccess(settings, year, &r.error)
            || !applyArchiveAccess(settings, year + 1, &r.error)))
        return r;
    if (!at(ArchivePoint::PlacesReady)) {
        r.error = QStringLiteral("stopped");
        return r;
    }

    PlaceDb tcm(settings, QStringLiteral("tcm"));
    if (!tcm.open(PlaceDb::Mode::Existing, &r.error))
        return r;
    QSqlDatabase db = tcm.db();
    QSqlQuery q(db);
    if (!tcm.isPostgres()) {
        // One connection sees both files, so a batch commits in both or neither.
        const QString file = QDir(settings.dbDir()).filePath(place + QStringLiteral(".db"));
        if (!run(q, QStringLiteral("ATTACH DATABASE ? AS %1").arg(place), { file }, &r.error))
            return r;
    }
    const QString archive = place + QStringLiteral(".his_reg_a");
    const QVariant from = QDate(year, 1, 1).toString(Qt::ISODate);
    const QVariant to = QDate(year + 1, 1, 1).toString(Qt::ISODate);

    QList<int> shops;
    if (!run(q,
            QStringLiteral("SELECT DISTINCT shopId FROM his_reg_a WHERE wrDate >= ? "
                           "AND wrDate < ? ORDER BY shopId"),
            { from, to }, &r.error))
        return r;
    while (q.next())
        shops.append(q.value(0).toInt());
    q.finish();

    for (int shop : shops) {
        int movedHere = 0;
        int lockWaits = 0;
        for (;;) {
            if (!db.transaction()) {
                r.error = sqlErrorText(db.lastError());
                return r;
            }
            auto fail = [&](const QString &why) {
                q.finish();
                db.rollback();
                r.error = QStringLiteral("clinic %1: %2").arg(shop).arg(why);
                qCWarning(lcArchive) << "archiving" << year << "stopped:" << r.error;
                return r;
            };
            QString error;
            // A visit a workstation is writing now is waited for a while, not
            // for ever: the batch is tried again a little later.
            if (tcm.isPostgres()
                && !run(q, QStringLiteral("SELECT set_config('lock_timeout', ?, true)"),
                    { QString::number(kLockWaitMs) }, &error))
                return fail(error);
            // The batch: the clinic's lowest row ids of the year.
            if (!run(q,
                    QStringLiteral("SELECT MIN(id), MAX(id) FROM (SELECT id FROM his_reg_a "
                                   "WHERE shopId = ? AND wrDate >= ? AND wrDate < ? "
                                   "ORDER BY id LIMIT %1) b")
                        .arg(options.batchSize),
                    { shop, from, to }, &error))
                return fail(error);
            if (!q.next() || q.value(0).isNull()) {
                q.finish();
                db.rollback();
                break;
            }
            const QVariantList batch { shop, from, to, q.value(0).toInt(), q.value(1).toInt() };
            q.finish();
            const QString where = QStringLiteral(
                "shopId = ? AND wrDate >= ? AND wrDate < ? AND id >= ? AND id <= ?");

            // The batch's rows are locked first: a follow-up note saved
            // meanwhile either commits before the copy (and is copied) or
            // waits and then finds its row moved (and says so).
            if (tcm.isPostgres()
                && !run(q,
                    QStringLiteral("SELECT id FROM his_reg_a WHERE %1 FOR UPDATE").arg(where),
                    batch, &error)) {
                if (lockTimedOut(error) && ++lockWaits < kLockAttempts) {
                    q.finish();
                    db.rollback();
                    qCInfo(lcArchive) << "clinic" << shop << "is writing a visit of" << year
                                      << "; trying the batch again";
                    QThread::msleep(200);
                    continue;
                }
                return fail(lockTimedOut(error)
                        ? QStringLiteral("a workstation kept visits of this clinic locked; "
                                         "run the archive again later (%1)")
                              .arg(error)
                        : error);
            }
            q.finish();
            // A copy an interrupted run left behind gives way to the live row
            // (of the same clinic: the archive is keyed by clinic and number).
            if (!run(q,
                    QStringLiteral("DELETE FROM %1 WHERE shopId = ? AND outpatNum IN "
                                   "(SELECT outpatNum FROM his_reg_a WHERE %2)")
                        .arg(archive, where),
                    QVariantList { shop } + batch, &error)
                || !run(q,
                    QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM his_reg_a WHERE %3")
                        .arg(archive, kColumns, where),
                    batch, &error))
                return fail(error);
            if (!at(ArchivePoint::BatchCopied))
                return fail(QStringLiteral("stopped"));

            int liveCount = 0;
            int copyCount = 0;
            QByteArray liveSum;
            QByteArray copySum;
            if (!digest(q,
                    QStringLiteral("SELECT %1 FROM his_reg_a WHERE %2 ORDER BY outpatNum")
                        .arg(kColumns, where),
                    batch, &liveCount, &liveSum, &error)
                || !digest(q,
                    QStringLiteral("SELECT %1 FROM %2 WHERE shopId = ? AND outpatNum IN "
                                   "(SELECT outpatNum FROM his_reg_a WHERE %3) ORDER BY outpatNum")
                        .arg(kColumns, archive, where),
                    QVariantList { shop } + batch, &copyCount, &copySum, &error))
                return fail(error);
            if (liveCount != copyCount || liveSum != copySum)
                return fail(QStringLiteral("the copy of %1 visits does not match (%2 copied); "
                                           "nothing of this batch was moved")
                                .arg(liveCount)
                                .arg(copyCount));

            if (!run(q, QStringLiteral("DELETE FROM his_reg_a WHERE %1").arg(where), batch, &error))
                return fail(error);
            if (!at(ArchivePoint::BatchRemoved))
                return fail(QStringLiteral("stopped"));
            if (!db.commit())
                return fail(sqlErrorText(db.lastError()));
            lockWaits = 0;
            movedHere += liveCount;
            r.moved += liveCount;
            ++r.batches;
            if (!at(ArchivePoint::BatchCommitted)) {
                r.error = QStringLiteral("stopped");
                return r;
            }
        }
        r.report.append(QStringLiteral("clinic %1: %2 visits of %3 moved to %4")
                            .arg(shop)
                            .arg(movedHere)
                            .arg(year)
                            .arg(place));
    }
    if (shops.isEmpty())
        r.report.append(QStringLiteral("no visits of %1 left in the live table").arg(year));
    r.ok = true;
    return r;
}

} // namespace hs
