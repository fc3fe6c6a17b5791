#include "consult/record/visit_record.h"

#include "data/db/dmserver.h"
#include "data/db/message_sink.h"
#include "data/db/sql_dialect.h"

#include <QRegularExpression>

namespace hs {

Q_LOGGING_CATEGORY(lcVisitRecord, "hengsu.visit.record")

bool IsVisitTable(const QString &table)
{
    static const QRegularExpression pattern(QStringLiteral("^tcm(_[0-9]{4})?\\.his_reg_a$"));
    return pattern.match(table).hasMatch();
}

ReadVisitOutcome ReadVisit(TDMServer &db, const QString &shopId, const QString &outpatNum,
                           StoredVisit *out, const QString &table)
{
    // The table is one of ours (this year's or a year archive's); never typed text.
    if (!IsVisitTable(table)) {
        qCWarning(lcVisitRecord) << "refused to read visits from" << table;
        return ReadVisitOutcome::Failed;
    }
    QSqlQuery *q = db.GetDB(
        SqlStatement(QStringLiteral("SELECT outpatNum, patId, wrDate, symIds, tcmDisease, prContent, fee "
                                    "FROM %1 WHERE shopId = :shopId AND outpatNum = :outpatNum")
                         .arg(table))
            .bind(QStringLiteral(":shopId"), idValue(shopId))
            .bind(QStringLiteral(":outpatNum"), outpatNum),
        true);
    if (!q)
        return ReadVisitOutcome::Failed;
    if (!q->next()) {
        q->finish();
        return ReadVisitOutcome::Missing;
    }
    out->outpatNum = q->value(0).toString();
    out->patId = q->value(1).toInt();
    out->wrDate = sqlDateTime(q->value(2));
    out->symIds = q->value(3).toString();
    out->tcmDisease = q->value(4).toString();
    out->prContent = q->value(5).toString();
    out->fee = q->value(6).toString();
    q->finish();
    return ReadVisitOutcome::Found;
}

bool LoadVisit(TDMServer &db, MessageSink &sink, const TAlieaseList &aliases, const QString &shopId,
    const QString &outpatNum, RestoredVisit *out, const QString &table)
{
    StoredVisit row;
    switch (ReadVisit(db, shopId, outpatNum, &row, table)) {
    case ReadVisitOutcome::Failed:
        return false;
    case ReadVisitOutcome::Missing:
        qCWarning(lcVisitRecord) << "visit" << outpatNum << "of clinic" << shopId << "not found";
        return false;
    case ReadVisitOutcome::Found:
        break;
    }
    SymIdsParse chips = GetSymBySymIds(row.symIds, aliases, row.tcmDisease);
    if (!chips.error.isEmpty()) {
        sink.showMessage(chips.error, MessageSink::Kind::Standard);
        return false;
    }
    RestoredVisit v;
    v.orders = SplitPrContent(row.prContent);
    v.selection = std::move(chips.selection);
    v.skipped = chips.skipped + v.orders.unknown;
    v.row = std::move(row);
    *out = std::move(v);
    return true;
}

} // namespace hs
