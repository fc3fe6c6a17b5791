#include "app/core/visit_save.h"

#include "app/core/visit_draft.h"

#include "data/db/dmserver.h"
#include "data/db/message_sink.h"
#include "data/db/sql_dialect.h"
#include "data/db/visit_row.h"
#include "data/text/clock.h"

#include <array>

namespace hs {

Q_LOGGING_CATEGORY(lcVisitSave, "hengsu.visit.save")

namespace {

const QString kUnsavedPatient = QStringLiteral("客户信息未保存");
const QString kNoPatient = QStringLiteral("未选择客户");
const QString kNoSelection = QStringLiteral("病史未录入");
const QString kBadRecord = QStringLiteral("处方数据有误，无法保存，请检查处方后重新保存");
const QString kSaved = QStringLiteral("处方保存成功");
const QString kSavedAsNew
    = QStringLiteral("处方保存成功（往日就诊不能修改，已另存为今日新的就诊）");
const QString kFailed = QStringLiteral("保存失败，重新保存");

struct OrderSlot
{
    QChar digit;
    const VisitOrderPart *part;
};

std::array<OrderSlot, 4> ordersOf(const VisitSaveInput &in)
{
    return { { { u'1', &in.herbal1 }, { u'2', &in.herbal2 }, { u'3', &in.patent },
        { u'4', &in.treatment } } };
}

// An order text goes into one column among others, split again at "&" and
// told apart by its first character: anything else would break the restore.
bool isStorable(const OrderSlot &order)
{
    const QString &r = order.part->record;
    if (r.isEmpty())
        return true;
    return r.size() >= 2 && r.at(0) == order.digit && r.at(1) == u'|' && !r.contains(u'&');
}

VisitSaveResult refuse(MessageSink &sink, const QString &message)
{
    VisitSaveResult r;
    r.outcome = VisitSaveResult::Outcome::Refused;
    r.message = message;
    if (!message.isEmpty())
        sink.showMessage(message);
    return r;
}

// Updates the row of this clinic, visit and patient registered today; the
// number of rows it changed, or -1 when the statement failed.
int updateToday(
    TDMServer &db, const VisitSaveInput &in, const VisitSaveResult &r, const QDateTime &dayStart)
{
    QSqlQuery *q = db.GetDB(
        SqlStatement("UPDATE tcm.his_reg_a SET tcmDisease = :tcmDisease, symIds = :symIds, "
                     "prContent = :prContent, fee = :fee WHERE shopId = :shopId "
                     "AND outpatNum = :outpatNum AND patId = :patId AND wrDate >= :dayStart")
            .bind(QStringLiteral(":tcmDisease"), in.tcmDisease)
            .bind(QStringLiteral(":symIds"), in.symIds)
            .bind(QStringLiteral(":prContent"), r.prContent)
            .bind(QStringLiteral(":fee"), r.fee)
            .bind(QStringLiteral(":shopId"), idValue(in.shopId))
            .bind(QStringLiteral(":outpatNum"), in.outpatNum)
            .bind(QStringLiteral(":patId"), in.patId)
            .bind(QStringLiteral(":dayStart"), dayStart),
        true);
    if (!q)
        return -1;
    const int rows = q->numRowsAffected();
    q->finish();
    return rows;
}

// Why an update changed nothing: true when the visit is this patient's row of
// this clinic from an earlier day (then it is saved as a new visit).
bool isEarlierVisit(
    TDMServer &db, const VisitSaveInput &in, const QDateTime &dayStart, QDate *visitDate)
{
    QSqlQuery *q = db.GetDB1(SqlStatement("SELECT patId, wrDate FROM tcm.his_reg_a "
                                          "WHERE shopId = :shopId AND outpatNum = :outpatNum")
                                 .bind(QStringLiteral(":shopId"), idValue(in.shopId))
                                 .bind(QStringLiteral(":outpatNum"), in.outpatNum));
    if (!q)
        return false;
    bool earlier = false;
    if (!q->next()) {
        qCWarning(lcVisitSave) << "visit" << in.outpatNum << "of clinic" << in.shopId
                               << "is not there (deleted, or of another clinic)";
    } else if (q->value(0).toInt() != in.patId) {
        qCWarning(lcVisitSave) << "visit" << in.outpatNum << "belongs to patient"
                               << q->value(0).toInt() << "not to" << in.patId;
    } else {
        const QDateTime registered = sqlDateTime(q->value(1));
        earlier = registered.isValid() && registered < dayStart;
        *visitDate = registered.date();
        if (!earlier)
            qCWarning(lcVisitSave) << "visit" << in.outpatNum << "was not changed";
    }
    q->finish();
    return earlier;
}

QString insertVisit(
    TDMServer &db, const Clock &clock, const VisitSaveInput &in, const VisitSaveResult &r)
{
    NewVisitRow row;
    row.shopId = in.shopId;
    row.patId = QString::number(in.patId);
    row.drId = in.userId;
    row.clinicTimes = GetClinicTimes(db, in.shopId, row.patId);
    row.withConsultation = true;
    row.tcmDisease = in.tcmDisease;
    row.symIds = in.symIds;
    row.prContent = r.prContent;
    row.fee = r.fee;
    return CreateVisitRow(db, row, clock.now());
}

// The overrides of the confirmation under the visit's number, all in one
// transaction; false when they could not be written.
bool storeOverrides(TDMServer &db, const VisitSaveInput &in, const QString &number)
{
    const QList<VisitOverride> pending = in.pendingOverrides ? in.pendingOverrides() : QList<VisitOverride>();
    if (pending.isEmpty())
        return true;
    QList<SqlStatement> rows;
    for (const VisitOverride &o : pending)
        rows.append(SqlStatement("INSERT INTO tcm.visit_override (shopId, outpatNum, confirmedAt, userId, "
                                 "userName, finding) VALUES (:shopId, :outpatNum, :at, :userId, "
                                 ":userName, :finding)")
                        .bind(QStringLiteral(":shopId"), idValue(in.shopId))
                        .bind(QStringLiteral(":outpatNum"), number)
                        .bind(QStringLiteral(":at"), o.at)
                        .bind(QStringLiteral(":userId"), o.userId)
                        .bind(QStringLiteral(":userName"), o.userName)
                        .bind(QStringLiteral(":finding"), o.finding));
    if (!db.ExecLstSql(rows, true)) {
        qCWarning(lcVisitSave) << "the" << pending.size() << "confirmed safety findings of visit" << number
                               << "were not stored; they are kept for the next save";
        return false;
    }
    if (in.overridesStored)
        in.overridesStored(pending.size());
    return true;
}

const QString kOverridesNotStored = QStringLiteral("；用药确认记录未能保存，请再次保存");

} // namespace

QString ComposePrContent(const VisitSaveInput &input)
{
    QString text
        = input.herbal1.record + u'&' + input.herbal2.record + u'&' + input.treatment.record;
    if (!input.patent.record.isEmpty())
        text += u'&' + input.patent.record;
    return text;
}

VisitSaveResult SaveVisit(
    TDMServer &db, MessageSink &sink, const Clock &clock, const VisitSaveInput &in)
{
    if (in.patientUnsaved)
        return refuse(sink, kUnsavedPatient);
    if (in.patName.trimmed().isEmpty() || in.patId == 0)
        return refuse(sink, kNoPatient);
    if (in.symIds.isEmpty())
        return refuse(sink, kNoSelection);
    const auto orders = ordersOf(in);
    for (const OrderSlot &order : orders) {
        if (!order.part->check.isEmpty())
            return refuse(sink, order.part->check);
    }
    for (const OrderSlot &order : orders) {
        if (!isStorable(order)) {
            qCWarning(lcVisitSave)
                << "order" << order.digit << "cannot be stored:" << order.part->record;
            return refuse(sink, kBadRecord);
        }
    }
    const auto declinesNewVisit = [&in](const QDate &earlier) {
        return in.confirmNewVisit && !in.confirmNewVisit(SaveAsNewVisitQuestion(earlier));
    };
    if (in.outpatNum.isEmpty() && in.shownEarlier.isValid() && declinesNewVisit(in.shownEarlier))
        return refuse(sink, {});
    if (in.confirmFindings && !in.confirmFindings())
        return refuse(sink, {});

    VisitSaveResult r;
    r.outpatNum = in.outpatNum;
    r.prContent = ComposePrContent(in);
    // The fee: the stored orders added exactly, rounded once to whole yuan.
    Money total;
    for (const OrderSlot &order : orders) {
        if (!order.part->record.isEmpty())
            total += order.part->fee;
    }
    r.fee = total.Yuan();

    const auto fail = [&] {
        r.outcome = VisitSaveResult::Outcome::Failed;
        r.outpatNum = in.outpatNum;
        r.message = kFailed;
        sink.showMessage(kFailed);
        return r;
    };
    const auto succeed
        = [&](VisitSaveResult::Outcome outcome, const QString &number, const QString &message) {
              r.outcome = outcome;
              r.outpatNum = number;
              r.message = storeOverrides(db, in, number) ? message : message + kOverridesNotStored;
              sink.showMessage(r.message);
              return r;
          };

    if (in.outpatNum.isEmpty()) {
        const QString number = insertVisit(db, clock, in, r);
        if (number.isEmpty())
            return fail();
        return succeed(VisitSaveResult::Outcome::Inserted, number, kSaved);
    }

    const QDateTime dayStart(clock.today(), QTime(0, 0));
    const int rows = updateToday(db, in, r, dayStart);
    if (rows == 1)
        return succeed(VisitSaveResult::Outcome::Updated, in.outpatNum, kSaved);
    if (rows != 0) {
        // The number is unique; more than one row would mean a damaged table,
        // and an unknown count (-1 from the driver) proves nothing.
        qCWarning(lcVisitSave) << "saving visit" << in.outpatNum << "changed" << rows << "rows";
        return fail();
    }
    QDate earlierDate;
    if (!isEarlierVisit(db, in, dayStart, &earlierDate))
        return fail();
    if (declinesNewVisit(earlierDate))
        return refuse(sink, {});
    const QString number = insertVisit(db, clock, in, r);
    if (number.isEmpty())
        return fail();
    qCInfo(lcVisitSave) << "visit" << in.outpatNum << "is of an earlier day; saved as" << number;
    return succeed(VisitSaveResult::Outcome::SavedAsNew, number, kSavedAsNew);
}

} // namespace hs
