#include "data/backup/clinic_transfer.h"

#include "data/schema/central_access.h"
#include "data/schema/installation.h"
#include "data/db/place_db.h"
#include "data/schema/provision.h"
#include "data/schema/schema_info.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace hs {

namespace {

// The clinic's tables: place, table, the clinic column, the id column that
// other rows refer to (kept, and checked for clashes), and the row id that
// each table numbers itself (left out).
struct ClinicTable
{
    QString place;
    QString table;
    QString clinicColumn;
    QString keptId;
    QString ownId;
};

QList<ClinicTable> clinicTables(const QStringList &places)
{
    QList<ClinicTable> tables {
        { QStringLiteral("tcm"), QStringLiteral("shop"), QStringLiteral("id"), QStringLiteral("id"), {} },
        { QStringLiteral("tcm"), QStringLiteral("user"), QStringLiteral("shopid"), QStringLiteral("id"), {} },
        { QStringLiteral("tcm"), QStringLiteral("pat"), QStringLiteral("shopid"), QStringLiteral("patid"), {} },
        { QStringLiteral("tcm"), QStringLiteral("herb_shop"), QStringLiteral("shopid"), {}, QStringLiteral("aid") },
        { QStringLiteral("tcm"), QStringLiteral("ope_shop"), QStringLiteral("shopid"), {}, {} },
        { QStringLiteral("tcm"), QStringLiteral("his_reg_a"), QStringLiteral("shopid"), {}, QStringLiteral("id") },
        { QStringLiteral("img"), QStringLiteral("img_bs"), QStringLiteral("shopid"), {}, {} },
    };
    for (const QString &p : places) {
        if (PlaceDb::isArchivePlace(p))
            tables.append({ p, QStringLiteral("his_reg_a"), QStringLiteral("shopid"), {}, QStringLiteral("id") });
    }
    return tables;
}

bool isVisitTable(const ClinicTable &t)
{
    return t.table == QLatin1String("his_reg_a");
}

// A visit's value in a form both engines give alike: numbers by value, times
// to the millisecond.
QString comparable(const QString &column, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("\x01N");
    if (column == QLatin1String("fee"))
        return QString::number(v.toDouble(), 'g', 15);
    if (column == QLatin1String("wrdate")) {
        QDateTime t = v.toDateTime();
        if (!t.isValid())
            t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        return t.toString(Qt::ISODateWithMs);
    }
    return v.toString();
}

class Side
{
public:
    Side(const InstallSettings &s)
        : m_settings(s)
        , m_tcm(s, QStringLiteral("tcm"))
    {
    }
    bool open(const QStringList &places, QString *error)
    {
        if (!m_tcm.open(PlaceDb::Mode::Existing, error))
            return false;
        if (m_tcm.isPostgres())
            return true;
        // One connection sees every file, so the copy commits in all or none.
        QSqlQuery q(m_tcm.db());
        for (const QString &p : places) {
            if (p == QLatin1String("tcm"))
                continue;
            q.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(p));
            q.addBindValue(QDir(m_settings.dbDir()).filePath(p + QStringLiteral(".db")));
            if (!q.exec()) {
                *error = sqlErrorText(q.lastError());
                return false;
            }
        }
        return true;
    }
    QSqlDatabase db() const { return m_tcm.db(); }
    QString name(const ClinicTable &t) const
    {
        const QString schema = !m_tcm.isPostgres() && t.place == QLatin1String("tcm")
            ? QStringLiteral("main")
            : t.place;
        return schema + u'.' + m_tcm.quote(t.table);
    }
    bool isPostgres() const { return m_tcm.isPostgres(); }
    // Lower-case column names of a table.
    QStringList columns(const ClinicTable &t) const
    {
        QStringList out;
        const QSqlRecord rec = db().record(isPostgres() ? t.place + u'.' + t.table
                                                        : (t.place == QLatin1String("tcm") ? QString() : t.place + u'.') + t.table);
        for (int i = 0; i < rec.count(); ++i)
            out.append(rec.fieldName(i).toLower());
        return out;
    }

private:
    InstallSettings m_settings;
    PlaceDb m_tcm;
};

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

// Count and checksum of the clinic's visits in one table, ordered by outpatNum.
bool visitDigest(Side &side, const ClinicTable &t, const QStringList &columns, int shopId,
    qint64 *count, QByteArray *sum, QString *error)
{
    QSqlQuery q(side.db());
    q.setForwardOnly(true);
    if (!run(q,
            QStringLiteral("SELECT %1 FROM %2 WHERE shopId = ? ORDER BY outpatNum")
                .arg(columns.join(u", "), side.name(t)),
            { shopId }, error))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *count = 0;
    while (q.next()) {
        ++*count;
        for (int i = 0; i < columns.size(); ++i) {
            hash.addData(comparable(columns[i], q.value(i)).toUtf8());
            hash.addData(QByteArrayView("\x02"));
        }
        hash.addData(QByteArrayView("\x03"));
    }
    *sum = hash.result();
    return true;
}

bool ensureArchive(const InstallSettings &s, const QString &place, QString *error)
{
    PlaceDb db(s, place);
    if (!db.open(PlaceDb::Mode::Create, error))
        return false;
    int from = 0;
    int to = 0;
    if (!upgradePlace(db, &from, &to, error))
        return false;
    if (s.backend == InstallSettings::Backend::Postgres)
        return applyArchiveAccess(s, place.mid(4).toInt(), error);
    return true;
}

} // namespace

TransferResult transferClinic(
    const InstallSettings &from, const InstallSettings &to, const TransferOptions &options)
{
    TransferResult r;
    const int shop = options.shopId;
    const auto say = [&](const QString &line) {
        if (options.progress)
            options.progress(line);
    };
    if (shop <= 0) {
        r.error = QStringLiteral("--shop needs a clinic id");
        return r;
    }
    QStringList places;
    if (!existingPlaces(from, &places, &r.error))
        return r;
    places.removeAll(QStringLiteral("loc"));
    places.removeAll(QStringLiteral("ai_tcm"));
    for (const QString &p : places) {
        if (PlaceDb::isArchivePlace(p) && !ensureArchive(to, p, &r.error))
            return r;
    }
    Side source(from);
    Side target(to);
    if (!source.open(places, &r.error) || !target.open(places, &r.error))
        return r;
    const QList<ClinicTable> tables = clinicTables(places);

    // Clashes, before anything is written.
    QSqlQuery s(source.db());
    QSqlQuery t(target.db());
    s.setForwardOnly(true);
    QSet<QString> outpatNums;
    for (const ClinicTable &table : tables) {
        if (!run(t, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(target.name(table), table.clinicColumn), { shop }, &r.error) || !t.next())
            return r;
        if (const qint64 n = t.value(0).toLongLong(); n > 0) {
            r.error = QStringLiteral("refused: clinic %1 already has %2 rows in %3.%4 there")
                          .arg(shop).arg(n).arg(table.place, table.table);
            return r;
        }
        t.finish();
        if (!table.keptId.isEmpty()) {
            if (!run(s, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(table.keptId, source.name(table), table.clinicColumn), { shop }, &r.error))
                return r;
            QVariantList ids;
            while (s.next())
                ids.append(s.value(0));
            for (const QVariant &id : ids) {
                if (!run(t, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(target.name(table), table.keptId), { id }, &r.error))
                    return r;
                if (t.next()) {
                    r.error = QStringLiteral("refused: %1.%2 id %3 of clinic %4 is taken by another "
                                             "clinic there")
                                  .arg(table.place, table.table, id.toString())
                                  .arg(shop);
                    return r;
                }
                t.finish();
            }
        }
        if (isVisitTable(table)) {
            if (!run(s, QStringLiteral("SELECT outpatNum FROM %1 WHERE shopId = ?").arg(source.name(table)), { shop }, &r.error))
                return r;
            while (s.next())
                outpatNums.insert(s.value(0).toString());
        }
    }
    for (const ClinicTable &table : tables) {
        if (!isVisitTable(table))
            continue;
        if (!run(t, QStringLiteral("SELECT outpatNum FROM %1").arg(target.name(table)), {}, &r.error))
            return r;
        while (t.next()) {
            if (outpatNums.contains(t.value(0).toString())) {
                r.error = QStringLiteral("refused: outpatient number %1 is taken there")
                              .arg(t.value(0).toString());
                return r;
            }
        }
        t.finish();
    }

    QSqlDatabase tdb = target.db();
    if (!tdb.transaction()) {
        r.error = sqlErrorText(tdb.lastError());
        return r;
    }
    const auto fail = [&](const QString &why) {
        t.finish();
        tdb.rollback();
        r.ok = false;
        r.copied.clear();
        r.error = why;
        return r;
    };
    for (const ClinicTable &table : tables) {
        const QStringList targetColumns = target.columns(table);
        QStringList columns;
        for (const QString &c : source.columns(table)) {
            if (c != table.ownId && targetColumns.contains(c))
                columns.append(c);
        }
        const QString list = columns.join(u", ");
        if (!run(s, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(list, source.name(table), table.clinicColumn), { shop }, &r.error))
            return fail(r.error);
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        if (!t.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(target.name(table), list, marks.join(u", "))))
            return fail(sqlErrorText(t.lastError()));
        qint64 n = 0;
        while (s.next()) {
            for (int i = 0; i < columns.size(); ++i)
                t.bindValue(i, s.value(i));
            if (!t.exec())
                return fail(QStringLiteral("%1.%2: %3").arg(table.place, table.table, sqlErrorText(t.lastError())));
            if (++n % options.batchSize == 0)
                say(QStringLiteral("%1.%2: %3 rows").arg(table.place, table.table).arg(n));
        }
        s.finish();
        r.copied.append({ table.place + u'.' + table.table, n });
        if (isVisitTable(table)) {
            r.visits += n;
            qint64 sourceCount = 0;
            qint64 targetCount = 0;
            QByteArray sourceSum;
            QByteArray targetSum;
            QString error;
            if (!visitDigest(source, table, columns, shop, &sourceCount, &sourceSum, &error)
                || !visitDigest(target, table, columns, shop, &targetCount, &targetSum, &error))
                return fail(error);
            if (sourceCount != n || targetCount != n || sourceSum != targetSum)
                return fail(QStringLiteral("the copy of %1.%2 does not match the source (%3 of %4 "
                                           "rows); nothing was written")
                                .arg(table.place, table.table)
                                .arg(targetCount)
                                .arg(sourceCount));
        } else {
            if (!run(t, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(target.name(table), table.clinicColumn), { shop }, &r.error) || !t.next())
                return fail(r.error);
            if (t.value(0).toLongLong() != n)
                return fail(QStringLiteral("%1.%2 holds %3 rows of the clinic after the copy of %4; "
                                           "nothing was written")
                                .arg(table.place, table.table)
                                .arg(t.value(0).toLongLong())
                                .arg(n));
            t.finish();
        }
        say(QStringLiteral("%1.%2: %3 rows copied and checked").arg(table.place, table.table).arg(n));
    }
    if (target.isPostgres()) {
        // Kept ids: the identity columns go on after the highest id now in use.
        for (const ClinicTable &table : tables) {
            if (table.keptId.isEmpty())
                continue;
            if (!run(t,
                    QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                   "GREATEST((SELECT MAX(%1) FROM %2), 1))")
                        .arg(table.keptId, target.name(table)),
                    { table.place + u'.' + target.db().driver()->escapeIdentifier(table.table, QSqlDriver::TableName), table.keptId },
                    &r.error))
                return fail(r.error);
            t.finish();
        }
    }
    if (!tdb.commit())
        return fail(sqlErrorText(tdb.lastError()));
    r.ok = true;
    return r;
}

TransferResult exportClinic(const InstallSettings &central, const QString &programDir,
    const QString &knowledgeDir, const TransferOptions &options)
{
    TransferResult r;
    if (central.backend != InstallSettings::Backend::Postgres) {
        r.error = QStringLiteral("export reads a clinic from the central server; this installation "
                                 "is an embedded one");
        return r;
    }
    if (QFileInfo::exists(QDir(programDir).filePath(QStringLiteral("db/") + InstallSettings::fileName()))) {
        r.error = QStringLiteral("%1 holds an installation already; export makes a new one")
                      .arg(QDir::toNativeSeparators(programDir));
        return r;
    }
    InstallSettings embedded;
    embedded.programDir = programDir;
    embedded.backend = InstallSettings::Backend::Sqlite;
    embedded.keyText = central.keyText; // the clinic's cipher texts stay readable
    embedded.siteBase = central.siteBase;
    ProvisionOptions o;
    o.knowledgeDir = knowledgeDir;
    o.archiveYears = {};
    if (options.progress)
        options.progress(QStringLiteral("creating the installation in %1").arg(programDir));
    const ProvisionResult p = provisionInstallation(embedded, o);
    if (!p.ok) {
        r.error = p.error;
        return r;
    }
    return transferClinic(central, p.settings, options);
}

} // namespace hs
