#include "data/schema/visit_archive.h"

#include "data/schema/central_access.h"

#include "data/schema/place_db.h"
#include "data/schema/schema_info.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLoggingCategory>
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

            // A copy an interrupted run left behind gives way to the live row.
            if (!run(q,
                    QStringLiteral("DELETE FROM %1 WHERE outpatNum IN "
                                   "(SELECT outpatNum FROM his_reg_a WHERE %2)")
                        .arg(archive, where),
                    batch, &error)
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
                    QStringLiteral("SELECT %1 FROM %2 WHERE outpatNum IN (SELECT outpatNum "
                                   "FROM his_reg_a WHERE %3) ORDER BY outpatNum")
                        .arg(kColumns, archive, where),
                    batch, &copyCount, &copySum, &error))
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
