#include "admin/core/clinic_stats.h"

#include "admin/core/admin_log.h"
#include "consult/record/consult_text.h"
#include "consult/record/patent_record.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/db/visit_archives.h"
#include "engine/knowledge_lookups.h"
#include "data/text/engine_text.h"
#include "data/text/money.h"
#include "rx/core/catalogue.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace hs {

namespace {

// The day of a visit or patient row as "yyyy-MM-dd" on both engines: SQLite
// keeps times as ISO text, PostgreSQL turns its timestamp into the same text.
const QString kDay = QStringLiteral("substr(CAST(%1.wrDate AS TEXT), 1, 10)");

QDate bucketStart(const QDate &day, StatsStep step)
{
    switch (step) {
    case StatsStep::Day:
        return day;
    case StatsStep::Week:
        return day.addDays(1 - day.dayOfWeek());
    case StatsStep::Month:
        return QDate(day.year(), day.month(), 1);
    }
    return day;
}

QDate nextBucket(const QDate &start, StatsStep step)
{
    switch (step) {
    case StatsStep::Day:
        return start.addDays(1);
    case StatsStep::Week:
        return start.addDays(7);
    case StatsStep::Month:
        return start.addMonths(1);
    }
    return start.addDays(1);
}

QString bucketLabel(const QDate &start, StatsStep step, bool oneYear)
{
    switch (step) {
    case StatsStep::Day:
        return start.toString(QStringLiteral("MM-dd"));
    case StatsStep::Week:
        return start.toString(QStringLiteral("MM-dd")) + QStringLiteral("起");
    case StatsStep::Month:
        return start.toString(oneYear ? QStringLiteral("M月") : QStringLiteral("yy年M月"));
    }
    return {};
}

// One select per table the period's visits may live in, with its own values;
// `columns` and `groupBy` are written against the table alias "b".
struct VisitSources
{
    QStringList selects;
    SqlStatement stmt;
};

// The period is bound as days ("yyyy-MM-dd"): on SQLite every stored form of a
// time of that day ("2024-03-04 08:00:00", "2024-03-04T08:00:00.000") sorts
// between the day and the next, and PostgreSQL reads a day as its midnight.
VisitSources visitSources(const QString &shopId, const StatsQuery &query, const QList<int> &tables,
                          const QString &columns, const QString &tail)
{
    VisitSources s;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QString n = QString::number(i);
        s.selects.append(QStringLiteral("SELECT %1 FROM %2 b WHERE b.shopId = :shop%3 "
                                        "AND b.wrDate >= :from%3 AND b.wrDate < :to%3 %4")
                             .arg(columns, VisitTableOf(tables.at(i)), n, tail));
        s.stmt.bind(QStringLiteral(":shop") + n, idValue(shopId));
        s.stmt.bind(QStringLiteral(":from") + n, QVariant(query.from));
        s.stmt.bind(QStringLiteral(":to") + n, QVariant(query.to.addDays(1)));
    }
    return s;
}

qint64 wholeOf(const QVariant &v)
{
    // PostgreSQL hands sums of bigint back as numeric text.
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? n : qRound64(v.toDouble());
}

// "id,dosage,price" lines of a herbal or treatment part, and what follows them.
struct OrderLine
{
    QString id;
    qint64 quantityE4 = 0;
    qint64 priceE4 = 0;
};

QList<OrderLine> orderLines(const QString &part, QString *trailer)
{
    QList<OrderLine> lines;
    const QStringList items = part.split(u'|');
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QStringList f = items.at(i).split(u',');
        if (f.size() != 3) {
            if (trailer)
                *trailer = items.at(i);
            continue;
        }
        const auto qty = ParseFixed(f.at(1));
        const auto price = ParseFixed(f.at(2));
        if (f.at(0).trimmed().isEmpty() || !qty || *qty <= 0)
            continue;
        lines.append({f.at(0).trimmed(), *qty, price.value_or(0)});
    }
    return lines;
}

struct OrderTotals
{
    Money herbal;
    Money patent;
    Money treatment;
    QHash<QString, HerbUse> herbs;
    QHash<QString, int> diagnoses;
};

void addHerbal(const QString &part, const TAlieaseList &herbPrice, OrderTotals &t)
{
    QString trailer;
    const QList<OrderLine> lines = orderLines(part, &trailer);
    const qint64 doses = ParseWhole(trailer.section(u',', 0, 0)).value_or(1);
    Money amount;
    for (const OrderLine &l : lines) {
        amount += Money::Line(l.priceE4, l.quantityE4);
        HerbUse &use = t.herbs[l.id];
        if (use.id.isEmpty()) {
            use.id = l.id;
            use.name = QString::fromStdString(GetHerbNameById(herbPrice, l.id.toStdString()));
            if (const TAliease *a = rx::FindItem(herbPrice, l.id, rx::kHerbClass))
                use.unit = qs(a->units);
        }
        use.quantityE4 += l.quantityE4 * std::max<qint64>(doses, 1);
        use.visits += 1;
    }
    t.herbal += amount * std::max<qint64>(doses, 1);
}

void addTreatment(const QString &part, OrderTotals &t)
{
    for (const OrderLine &l : orderLines(part, nullptr))
        t.treatment += Money::Line(l.priceE4, l.quantityE4);
}

void addPatent(const QString &part, OrderTotals &t)
{
    for (const PatentLine &l : ParsePatentRecord(part)) {
        const auto qty = ParseFixed(l.quantity);
        const auto price = ParseFixed(l.price);
        if (qty && price && *qty > 0)
            t.patent += Money::Line(*price, *qty);
    }
}

void addDiagnoses(const QString &tcmDisease, OrderTotals &t)
{
    QStringList seen;
    for (const QString &raw : tcmDisease.split(u'，', Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.append(name);
        t.diagnoses[name] += 1;
    }
}

} // namespace

QList<StatsBucket> StatsBuckets(const StatsQuery &query)
{
    QList<StatsBucket> out;
    if (!query.from.isValid() || !query.to.isValid() || query.to < query.from)
        return out;
    for (QDate d = bucketStart(query.from, query.step); d <= query.to;
         d = nextBucket(d, query.step)) {
        StatsBucket b;
        b.start = d;
        b.label = bucketLabel(d, query.step, query.from.year() == query.to.year());
        out.append(b);
    }
    return out;
}

QString FenText(qint64 fen)
{
    return FormatFixed(fen * (kFixedScale / 100));
}

std::optional<ClinicStats> GetClinicStats(TDMServer &db, const QString &shopId,
    const TAlieaseList &herbPrice, const StatsQuery &query)
{
    ClinicStats stats;
    stats.query = query;
    stats.buckets = StatsBuckets(query);
    if (stats.buckets.isEmpty())
        return stats;

    // The live table always (an old year stays there until it is archived),
    // and the archives of the period's years.
    QList<int> tables{0};
    const auto years = VisitArchiveYears(db);
    if (!years)
        return std::nullopt;
    for (int y : *years) {
        if (y >= query.from.year() && y <= query.to.year())
            tables.append(y);
    }

    QHash<QDate, qsizetype> bucketOf;
    const auto bucketIndex = [&](const QDate &day) -> qsizetype {
        const QDate start = bucketStart(day, query.step);
        return bucketOf.value(start, -1);
    };
    for (qsizetype i = 0; i < stats.buckets.size(); ++i)
        bucketOf.insert(stats.buckets.at(i).start, i);

    // Visits, consultations and fees per day.
    {
        const QString day = kDay.arg(QStringLiteral("b"));
        VisitSources s = visitSources(shopId, query, tables,
            QStringLiteral("%1 AS d, COUNT(*) AS n, "
                           "SUM(CASE WHEN COALESCE(b.symIds, '') <> '' THEN 1 ELSE 0 END) AS seen, "
                           "SUM(CAST(ROUND(COALESCE(b.fee, 0) * 100) AS BIGINT)) AS fen")
                .arg(day),
            QStringLiteral("GROUP BY %1").arg(day));
        s.stmt.text = QStringLiteral("SELECT v.d, SUM(v.n), SUM(v.seen), SUM(v.fen) FROM (%1) v "
                                     "GROUP BY v.d")
                          .arg(s.selects.join(QStringLiteral(" UNION ALL ")));
        QSqlQuery *q = db.GetDB(s.stmt, true);
        if (!q)
            return std::nullopt;
        while (q->next()) {
            const qsizetype i
                = bucketIndex(QDate::fromString(q->value(0).toString(), Qt::ISODate));
            if (i < 0)
                continue;
            StatsBucket &b = stats.buckets[i];
            b.visits += int(wholeOf(q->value(1)));
            b.seen += int(wholeOf(q->value(2)));
            b.feeFen += wholeOf(q->value(3));
        }
        q->finish();
    }

    // New patients per day.
    {
        const QString day = kDay.arg(QStringLiteral("p"));
        SqlStatement stmt(QStringLiteral("SELECT %1, COUNT(*) FROM tcm.pat p WHERE p.shopId = :shop "
                                         "AND p.wrDate >= :from AND p.wrDate < :to GROUP BY %1")
                              .arg(day));
        stmt.bind(QStringLiteral(":shop"), idValue(shopId))
            .bind(QStringLiteral(":from"), QVariant(query.from))
            .bind(QStringLiteral(":to"), QVariant(query.to.addDays(1)));
        QSqlQuery *q = db.GetDB(stmt, true);
        if (!q)
            return std::nullopt;
        while (q->next()) {
            const qsizetype i
                = bucketIndex(QDate::fromString(q->value(0).toString(), Qt::ISODate));
            if (i >= 0)
                stats.buckets[i].newPatients += int(wholeOf(q->value(1)));
        }
        q->finish();
    }
    for (const StatsBucket &b : std::as_const(stats.buckets)) {
        stats.visits += b.visits;
        stats.seen += b.seen;
        stats.newPatients += b.newPatients;
        stats.feeFen += b.feeFen;
    }

    // Income by doctor, with the names of the clinic's accounts.
    {
        VisitSources s = visitSources(shopId, query, tables,
            QStringLiteral("b.drId AS dr, COUNT(*) AS n, "
                           "SUM(CAST(ROUND(COALESCE(b.fee, 0) * 100) AS BIGINT)) AS fen"),
            QStringLiteral("GROUP BY b.drId"));
        s.stmt.text = QStringLiteral("SELECT v.dr, SUM(v.n), SUM(v.fen) FROM (%1) v GROUP BY v.dr")
                          .arg(s.selects.join(QStringLiteral(" UNION ALL ")));
        QSqlQuery *q = db.GetDB(s.stmt, true);
        if (!q)
            return std::nullopt;
        while (q->next()) {
            DoctorIncome d;
            d.drId = q->value(0).isNull() ? QString() : q->value(0).toString();
            d.visits = int(wholeOf(q->value(1)));
            d.feeFen = wholeOf(q->value(2));
            stats.doctors.append(d);
        }
        q->finish();
        SqlStatement names(QStringLiteral("SELECT id, name FROM tcm.[user] WHERE shopId = :shop"));
        names.bind(QStringLiteral(":shop"), idValue(shopId));
        q = db.GetDB(names, true);
        if (!q)
            return std::nullopt;
        QHash<QString, QString> nameOf;
        while (q->next())
            nameOf.insert(q->value(0).toString(), q->value(1).toString());
        q->finish();
        for (DoctorIncome &d : stats.doctors)
            d.name = nameOf.value(d.drId);
        std::stable_sort(stats.doctors.begin(), stats.doctors.end(),
            [](const DoctorIncome &a, const DoctorIncome &b) { return a.feeFen > b.feeFen; });
    }

    // The orders: amounts by kind, herbs and diagnoses. Only visits with a
    // consultation or an order are read.
    {
        VisitSources s = visitSources(shopId, query, tables,
            QStringLiteral("b.tcmDisease AS dis, b.prContent AS pr"),
            QStringLiteral("AND (COALESCE(b.tcmDisease, '') <> '' "
                           "OR COALESCE(b.prContent, '') NOT IN ('', '&&'))"));
        s.stmt.text = s.selects.join(QStringLiteral(" UNION ALL "));
        QSqlQuery *q = db.GetDB(s.stmt, true);
        if (!q)
            return std::nullopt;
        OrderTotals t;
        while (q->next()) {
            addDiagnoses(q->value(0).toString(), t);
            const PrContentParts parts = SplitPrContent(q->value(1).toString());
            for (const QString &herbal : {parts.herbal1, parts.herbal2}) {
                if (!herbal.isEmpty())
                    addHerbal(herbal, herbPrice, t);
            }
            if (!parts.patent.isEmpty())
                addPatent(parts.patent, t);
            if (!parts.treatment.isEmpty())
                addTreatment(parts.treatment, t);
        }
        q->finish();
        stats.herbalFen = t.herbal.Fen();
        stats.patentFen = t.patent.Fen();
        stats.treatmentFen = t.treatment.Fen();
        for (auto it = t.diagnoses.cbegin(); it != t.diagnoses.cend(); ++it)
            stats.diagnoses.append({QString(), it.key(), it.value()});
        for (const HerbUse &use : std::as_const(t.herbs)) {
            stats.herbs.append({use.id, use.name.isEmpty() ? use.id : use.name, use.visits});
            stats.herbUse.append(use);
        }
        const auto byCount = [](const RankedItem &a, const RankedItem &b) {
            return a.count != b.count ? a.count > b.count : a.name < b.name;
        };
        std::sort(stats.diagnoses.begin(), stats.diagnoses.end(), byCount);
        std::sort(stats.herbs.begin(), stats.herbs.end(), byCount);
        std::sort(stats.herbUse.begin(), stats.herbUse.end(), [](const HerbUse &a, const HerbUse &b) {
            return a.quantityE4 != b.quantityE4 ? a.quantityE4 > b.quantityE4 : a.id < b.id;
        });
    }
    return stats;
}

namespace {

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvRow(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out.append(csvField(f));
    return out.join(u',') + QLatin1Char('\n');
}

} // namespace

QByteArray StatsCsv(const ClinicStats &s, const QString &clinicName)
{
    QString out;
    out += csvRow({QStringLiteral("诊所"), clinicName});
    out += csvRow({QStringLiteral("期间"), s.query.from.toString(Qt::ISODate),
                   s.query.to.toString(Qt::ISODate)});
    out += QLatin1Char('\n');
    out += csvRow({QStringLiteral("期间起"), QStringLiteral("就诊人次"), QStringLiteral("已诊"),
                   QStringLiteral("未诊"), QStringLiteral("新患者"), QStringLiteral("收入(元)")});
    for (const StatsBucket &b : s.buckets) {
        out += csvRow({b.start.toString(Qt::ISODate), QString::number(b.visits),
                       QString::number(b.seen), QString::number(b.visits - b.seen),
                       QString::number(b.newPatients), FenText(b.feeFen)});
    }
    out += csvRow({QStringLiteral("合计"), QString::number(s.visits), QString::number(s.seen),
                   QString::number(s.visits - s.seen), QString::number(s.newPatients),
                   FenText(s.feeFen)});
    out += QLatin1Char('\n');
    out += csvRow({QStringLiteral("处方类别"), QStringLiteral("金额(元)")});
    out += csvRow({QStringLiteral("中药"), FenText(s.herbalFen)});
    out += csvRow({QStringLiteral("成药"), FenText(s.patentFen)});
    out += csvRow({QStringLiteral("针灸理疗"), FenText(s.treatmentFen)});
    out += QLatin1Char('\n');
    out += csvRow({QStringLiteral("医生"), QStringLiteral("就诊人次"), QStringLiteral("收入(元)")});
    for (const DoctorIncome &d : s.doctors) {
        out += csvRow({d.name.isEmpty() ? QStringLiteral("(未知)") : d.name,
                       QString::number(d.visits), FenText(d.feeFen)});
    }
    out += QLatin1Char('\n');
    out += csvRow({QStringLiteral("诊断/辨证"), QStringLiteral("次数")});
    for (const RankedItem &r : s.diagnoses)
        out += csvRow({r.name, QString::number(r.count)});
    out += QLatin1Char('\n');
    out += csvRow({QStringLiteral("药品"), QStringLiteral("处方次数"), QStringLiteral("用量"),
                   QStringLiteral("单位")});
    for (const HerbUse &u : s.herbUse) {
        out += csvRow({u.name.isEmpty() ? u.id : u.name, QString::number(u.visits),
                       FormatFixed(u.quantityE4, 0), u.unit});
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace hs
