#include "records/core/visit_list.h"

#include "data/db/sql_values.h"
#include "data/db/like_pattern.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/db/visit_archives.h"
#include "data/text/cipher.h"
#include "data/text/clinic_utils.h"
#include "data/text/clock.h"
#include "data/text/money.h"

#include <QSqlQuery>

namespace hs {

namespace {

// One select per table the visits may live in, each with its own values.
struct Sources
{
    QStringList selects;
    SqlStatement stmt;
};

Sources buildSources(const RecordsContext &ctx, const VisitListQuery &query, VisitSearchKind kind,
    const QList<int> &tables)
{
    Sources s;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const int year = tables.at(i);
        const QString n = QString::number(i);
        QString sel = QStringLiteral(
            "SELECT b.id AS id, %1 AS src, a.PatId AS patId, a.Name AS name, a.Gender AS gender, "
            "a.Tel AS tel, a.Address AS address, a.wrdate AS wr, a.age AS age, "
            "b.outpatNum AS outpatNum, b.tcmDisease AS tcmDisease, b.clinicTimes AS clinicTimes, "
            "b.wrdate AS wrdate, b.drid AS drid, b.fee AS fee, "
            "CASE WHEN COALESCE(b.symIds, '') = '' AND COALESCE(b.prContent, '') IN ('', '&&') "
            "THEN 1 ELSE 0 END AS untreated "
            "FROM %2 b JOIN tcm.pat a ON b.patId = a.PatId AND a.shopId = b.shopId "
            "WHERE b.shopId = :shop%3")
                          .arg(year)
                          .arg(VisitTableOf(year), n);
        s.stmt.bind(QStringLiteral(":shop") + n, idValue(ctx.shopId));
        switch (kind) {
        case VisitSearchKind::Day:
            sel += QStringLiteral(" AND b.wrDate >= :from%1 AND b.wrDate < :to%1").arg(n);
            s.stmt.bind(QStringLiteral(":from") + n, SqlDateTime(query.day.startOfDay()));
            s.stmt.bind(QStringLiteral(":to") + n,
                SqlDateTime(LastDayOf(query).addDays(1).startOfDay()));
            break;
        case VisitSearchKind::Tel1:
            sel += QStringLiteral(" AND a.tel1 = :tel1%1").arg(n);
            s.stmt.bind(QStringLiteral(":tel1") + n, query.search.toInt());
            break;
        case VisitSearchKind::Name:
            sel += QStringLiteral(" AND a.name LIKE :name%1 ESCAPE '\\'").arg(n);
            s.stmt.bind(QStringLiteral(":name") + n, LikePrefix(query.search));
            break;
        case VisitSearchKind::Number:
            sel += QStringLiteral(" AND b.outpatNum = :num%1").arg(n);
            s.stmt.bind(QStringLiteral(":num") + n, query.outpatNum);
            break;
        case VisitSearchKind::Nothing:
            break;
        }
        s.selects.append(sel);
    }
    return s;
}

} // namespace

VisitSearchKind VisitSearchKindOf(const QString &search)
{
    const QString t = search.trimmed();
    if (t.isEmpty())
        return VisitSearchKind::Day;
    if (t.front().isDigit() && t.front().unicode() < 128) {
        if (t.size() != 4)
            return VisitSearchKind::Nothing;
        for (const QChar c : t) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return VisitSearchKind::Nothing;
        }
        return VisitSearchKind::Tel1;
    }
    return VisitSearchKind::Name;
}

std::optional<VisitListResult> GetRegList(const RecordsContext &ctx, const VisitListQuery &query)
{
    VisitListResult result;
    const VisitSearchKind kind
        = query.outpatNum.isEmpty() ? VisitSearchKindOf(query.search) : VisitSearchKind::Number;
    if (kind == VisitSearchKind::Nothing)
        return result;
    // The day's own archive, or every archive for a search over all days.
    QList<int> tables { 0 };
    const auto years = VisitArchiveYears(*ctx.db);
    if (!years)
        return std::nullopt;
    for (int y : *years) {
        if (kind != VisitSearchKind::Day
            || (y >= query.day.year() && y <= LastDayOf(query).year()))
            tables.append(y);
    }
    const Sources s = buildSources(ctx, query, kind, tables);
    const QString all = s.selects.join(QStringLiteral(" UNION ALL "));

    SqlStatement list = s.stmt;
    list.text
        = QStringLiteral(
            "SELECT * FROM (%1) v ORDER BY v.untreated, v.wrdate %2, v.id %2 LIMIT %3")
              .arg(all,
                  kind == VisitSearchKind::Day ? QStringLiteral("ASC") : QStringLiteral("DESC"))
              .arg(kVisitListRows);
    QSqlQuery *q = ctx.db->GetDB(list, true);
    if (!q)
        return std::nullopt;
    const QDate today = ctx.clock->today();
    while (q->next()) {
        VisitListRow r;
        r.id = q->value(QStringLiteral("id")).toInt();
        r.year = q->value(QStringLiteral("src")).toInt();
        r.PatId = q->value(QStringLiteral("patId")).toInt();
        r.Name = q->value(QStringLiteral("name")).toString();
        r.Gender = q->value(QStringLiteral("gender")).toString();
        r.Tel = ctx.cipher->DeCrypt(q->value(QStringLiteral("tel")).toString());
        r.address = ctx.cipher->DeCrypt(q->value(QStringLiteral("address")).toString());
        r.Age = CalaAge(q->value(QStringLiteral("age")).toInt(),
            DbDateText(q->value(QStringLiteral("wr"))), today);
        r.OutpatNum = q->value(QStringLiteral("outpatNum")).toString();
        r.tcmDisease = q->value(QStringLiteral("tcmDisease")).toString();
        r.clinicTimes = q->value(QStringLiteral("clinicTimes")).toInt();
        r.wrDate = sqlDateTime(q->value(QStringLiteral("wrdate")));
        r.DrId = q->value(QStringLiteral("drid")).toInt();
        r.fee = Money::Stored(q->value(QStringLiteral("fee")));
        r.untreated = q->value(QStringLiteral("untreated")).toInt() == 1;
        result.rows.append(r);
    }
    q->finish();

    SqlStatement total = s.stmt;
    total.text = QStringLiteral("SELECT SUM(v.fee), COUNT(*) FROM (%1) v").arg(all);
    q = ctx.db->GetDB(total, true);
    if (!q)
        return std::nullopt;
    if (q->next()) {
        result.total = Money::Stored(q->value(0));
        result.totalCount = q->value(1).toInt();
    }
    q->finish();
    return result;
}

QDate LastDayOf(const VisitListQuery &query)
{
    return query.dayTo.isValid() && query.dayTo > query.day ? query.dayTo : query.day;
}

QString DiagnosisText(const VisitListRow &row)
{
    return row.untreated ? QStringLiteral("未诊") : row.tcmDisease;
}

QString ZLCaption(const VisitListRow &row, const QDate &today)
{
    return row.wrDate.date() == today && row.tcmDisease.isEmpty() ? QStringLiteral("诊疗")
                                                                  : QStringLiteral("查看");
}

QString ClinicTimesText(int clinicTimes)
{
    return clinicTimes < 2 ? QStringLiteral("1") : QString::number(clinicTimes);
}

QString FeeHeading(const Money &total)
{
    return QStringLiteral("费用(合计:%1)").arg(total.YuanText());
}

bool CanOpenForTreatment(const VisitListRow &row, const QString &userId)
{
    return row.DrId == 0 || QString::number(row.DrId) == userId.trimmed();
}

bool MayBecomeCurrent(
    int year, const QDateTime &wrDate, int drId, const QString &userId, const QDate &today)
{
    return year == 0 && wrDate.date() == today && drId != 0
        && QString::number(drId) == userId.trimmed();
}

} // namespace hs
