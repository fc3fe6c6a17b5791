#include "records/core/med_history.h"

#include "data/db/sql_values.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/db/visit_archives.h"
#include "data/text/cipher.h"
#include "data/text/clock.h"

#include <QLoggingCategory>
#include <QSqlQuery>

#include <algorithm>

namespace hs {

Q_LOGGING_CATEGORY(lcMed, "hengsu.records.history")

namespace {

std::optional<QList<MedCard>> cardsOf(
    const RecordsContext &ctx, int patId, int table, const QDate &from, const QDate &to)
{
    SqlStatement stmt(QStringLiteral(
        "SELECT b.id, b.outpatNum, b.patId, b.tcmDisease, b.returnPhone, b.wrDate, "
        "b.clinicTimes, b.drId FROM %1 b JOIN tcm.pat a ON a.PatId = b.patId "
        "AND a.shopId = b.shopId WHERE b.shopId = :shopId AND b.patId = :patId "
        "AND b.wrDate >= :from AND b.wrDate < :to ORDER BY b.wrDate DESC, b.id DESC LIMIT %2")
                          .arg(VisitTableOf(table))
                          .arg(kMedCards));
    stmt.bind(QStringLiteral(":shopId"), idValue(ctx.shopId))
        .bind(QStringLiteral(":patId"), patId)
        .bind(QStringLiteral(":from"), SqlDateTime(from.startOfDay()))
        .bind(QStringLiteral(":to"), SqlDateTime(to.startOfDay()));
    QSqlQuery *q = ctx.db->GetDB(stmt, true);
    if (!q)
        return std::nullopt;
    QList<MedCard> cards;
    while (q->next()) {
        MedCard c;
        c.medId = q->value(0).toInt();
        c.outpatNum = q->value(1).toString();
        c.patId = q->value(2).toInt();
        c.tcmDisease = q->value(3).toString();
        c.returnPhone = q->value(4).toString();
        c.wrDate = sqlDateTime(q->value(5));
        c.clinicTimes = q->value(6).toInt();
        c.drId = q->value(7).toInt();
        c.year = table;
        cards.append(c);
    }
    q->finish();
    return cards;
}

// The confirmations kept under a visit number of the signed-in clinic; they stay
// in the live table when the visit itself moves to its year's archive.
std::optional<QList<MedOverride>> overridesOf(const RecordsContext &ctx, const QString &outpatNum)
{
    SqlStatement stmt(QStringLiteral(
        "SELECT confirmedAt, COALESCE(userName, ''), finding FROM tcm.visit_override "
        "WHERE shopId = :shopId AND outpatNum = :outpatNum ORDER BY confirmedAt, id"));
    stmt.bind(QStringLiteral(":shopId"), idValue(ctx.shopId))
        .bind(QStringLiteral(":outpatNum"), outpatNum);
    QSqlQuery *q = ctx.db->GetDB(stmt, true);
    if (!q)
        return std::nullopt;
    QList<MedOverride> list;
    while (q->next())
        list.append({ sqlDateTime(q->value(0)), q->value(1).toString(), q->value(2).toString() });
    q->finish();
    return list;
}

} // namespace

std::optional<QList<MedCard>> GetMedLst(const RecordsContext &ctx, int patId, int year)
{
    if (patId <= 0)
        return QList<MedCard>();
    const QDate from(year, 1, 1);
    const QDate to(year + 1, 1, 1);
    auto cards = cardsOf(ctx, patId, 0, from, to);
    if (!cards)
        return std::nullopt;
    if (year < ctx.clock->today().year()) {
        const auto years = VisitArchiveYears(*ctx.db);
        if (!years)
            return std::nullopt;
        if (years->contains(year)) {
            const auto archived = cardsOf(ctx, patId, year, from, to);
            if (!archived)
                return std::nullopt;
            cards->append(*archived);
        }
    }
    std::stable_sort(cards->begin(), cards->end(),
        [](const MedCard &a, const MedCard &b) { return a.wrDate > b.wrDate; });
    if (cards->size() > kMedCards)
        cards->resize(kMedCards);
    return cards;
}

std::optional<MedRecord> GetMed1(const RecordsContext &ctx, const MedCard &card)
{
    if (card.year != 0 && !IsArchiveYear(card.year))
        return std::nullopt;
    SqlStatement stmt(
        QStringLiteral("SELECT a.Name, a.tel, b.wrdate, b.symIds, b.prContent, b.tcmDisease, "
                       "b.returnPhone FROM %1 b JOIN tcm.pat a ON a.PatId = b.patId "
                       "AND a.shopId = b.shopId WHERE b.id = :id AND b.shopId = :shopId "
                       "AND b.outpatNum = :outpatNum")
            .arg(VisitTableOf(card.year)));
    stmt.bind(QStringLiteral(":id"), card.medId)
        .bind(QStringLiteral(":shopId"), idValue(ctx.shopId))
        .bind(QStringLiteral(":outpatNum"), card.outpatNum);
    QSqlQuery *q = ctx.db->GetDB(stmt, true);
    if (!q)
        return std::nullopt;
    if (!q->next()) {
        q->finish();
        return std::nullopt;
    }
    MedRecord r;
    r.Name = q->value(0).toString();
    QString error;
    r.tel = ctx.cipher->DeCrypt(q->value(1).toString(), &error);
    r.telOk = error.isEmpty();
    r.wrDate = sqlDateTime(q->value(2));
    r.symIds = q->value(3).toString();
    r.prContent = q->value(4).toString();
    r.tcmDisease = q->value(5).toString();
    r.returnPhone = q->value(6).toString();
    q->finish();
    const auto overrides = overridesOf(ctx, card.outpatNum);
    if (!overrides)
        return std::nullopt;
    r.overrides = *overrides;
    return r;
}

QStringList ReturnPhoneChoices()
{
    return { QStringLiteral("痊愈"), QStringLiteral("好转"), QStringLiteral("症状未改变"),
        QStringLiteral("症状加重") };
}

bool SaveReturnPhone(const RecordsContext &ctx, const MedCard &card, const QString &result)
{
    if (card.medId <= 0 || (card.year != 0 && !IsArchiveYear(card.year)))
        return false;
    const QString table = VisitTableOf(card.year);
    SqlStatement update(QStringLiteral("UPDATE %1 SET returnPhone = :result WHERE id = :id "
                                       "AND shopId = :shopId AND outpatNum = :outpatNum")
                            .arg(table));
    update.bind(QStringLiteral(":result"), result)
        .bind(QStringLiteral(":id"), card.medId)
        .bind(QStringLiteral(":shopId"), idValue(ctx.shopId))
        .bind(QStringLiteral(":outpatNum"), card.outpatNum);
    if (!ctx.db->ExecSql(update, true)) {
        qCWarning(lcMed) << "saving the follow-up of visit" << card.outpatNum << "failed";
        return false;
    }
    // The statement reports no count of rows: read the row back, so a row
    // that has moved or gone is a failure, not a success.
    SqlStatement check(QStringLiteral("SELECT returnPhone FROM %1 WHERE id = :id "
                                      "AND shopId = :shopId AND outpatNum = :outpatNum")
                           .arg(table));
    check.bind(QStringLiteral(":id"), card.medId)
        .bind(QStringLiteral(":shopId"), idValue(ctx.shopId))
        .bind(QStringLiteral(":outpatNum"), card.outpatNum);
    QSqlQuery *q = ctx.db->GetDB1(check);
    if (!q)
        return false;
    const bool saved = q->next() && q->value(0).toString() == result;
    q->finish();
    if (!saved)
        qCWarning(lcMed) << "the follow-up of visit" << card.outpatNum << "found no row";
    return saved;
}

QString ClinicTimesCaption(int clinicTimes)
{
    return clinicTimes < 2 ? QStringLiteral("初诊") : QStringLiteral("第%1诊").arg(clinicTimes);
}

} // namespace hs
