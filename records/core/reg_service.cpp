#include "records/core/reg_service.h"

#include "data/db/sql_values.h"
#include "data/db/like_pattern.h"
#include "data/db/dmserver.h"
#include "data/db/message_sink.h"
#include "data/db/sql_dialect.h"
#include "data/db/visit_row.h"
#include "data/text/cipher.h"
#include "data/text/clinic_utils.h"
#include "data/text/clock.h"

#include <QLoggingCategory>
#include <QSqlQuery>

namespace hs {

Q_LOGGING_CATEGORY(lcReg, "hengsu.records.registration")

namespace {

const QString kSaveFailed = QStringLiteral("保存失败");

void show(const RecordsContext &ctx, const QString &text)
{
    if (ctx.sink)
        ctx.sink->showMessage(text);
}

} // namespace

QString GenderOfBoxes(bool male, bool female)
{
    if (male)
        return QStringLiteral("男");
    return female ? QStringLiteral("女") : QString();
}

std::optional<QList<PatTileData>> SearchRegPat(
    const RecordsContext &ctx, RegMatchBy by, const QString &text)
{
    SqlStatement stmt;
    stmt.text = QStringLiteral("SELECT PatId, Name, Gender, age, Tel, Address, wrdate "
                               "FROM tcm.pat WHERE shopId = :shopId AND ");
    stmt.bind(QStringLiteral(":shopId"), idValue(ctx.shopId));
    if (by == RegMatchBy::NamePrefix) {
        stmt.text += QStringLiteral("name LIKE :name ESCAPE '\\'");
        stmt.bind(QStringLiteral(":name"), LikePrefix(text));
    } else {
        bool ok = false;
        const int tel1 = text.toInt(&ok);
        if (!ok)
            return QList<PatTileData>();
        stmt.text += QStringLiteral("tel1 = :tel1");
        stmt.bind(QStringLiteral(":tel1"), tel1);
    }
    stmt.text += QStringLiteral(" ORDER BY PatId DESC LIMIT %1").arg(kRegMatchRows);
    QSqlQuery *q = ctx.db->GetDB(stmt, true);
    if (!q)
        return std::nullopt;
    QList<PatTileData> rows;
    while (q->next()) {
        PatTileData p;
        p.PatId = q->value(0).toInt();
        p.Name = q->value(1).toString();
        p.Gender = q->value(2).toString();
        p.Age = CalaAge(q->value(3).toInt(), DbDateText(q->value(6)), ctx.clock->today());
        p.Tel = ctx.cipher->DeCrypt(q->value(4).toString());
        p.Address = ctx.cipher->DeCrypt(q->value(5).toString());
        rows.append(p);
    }
    q->finish();
    return rows;
}

RegResult RegisterNewPat(const RecordsContext &ctx, PatInput &in)
{
    RegResult r;
    const QString msg = ChkPatInfo(in, QStringLiteral("性别没有选择"));
    if (!msg.isEmpty()) {
        show(ctx, msg);
        return r;
    }
    SqlStatement pat("INSERT INTO tcm.pat (shopId, name, gender, age, tel, tel1, address, wrDate) "
                     "VALUES (:shopId, :name, :gender, :age, :tel, :tel1, :address, :wrDate)");
    pat.bind(QStringLiteral(":shopId"), idValue(ctx.shopId))
        .bind(QStringLiteral(":name"), in.name.trimmed())
        .bind(QStringLiteral(":gender"), in.gender)
        .bind(QStringLiteral(":age"), in.age.trimmed().toInt())
        .bind(QStringLiteral(":tel"), ctx.cipher->EnCrypt(in.tel.trimmed()))
        .bind(QStringLiteral(":tel1"), Tel1Of(in.tel))
        .bind(QStringLiteral(":address"), ctx.cipher->EnCrypt(in.address.trimmed()))
        .bind(QStringLiteral(":wrDate"), SqlDateTime(ctx.clock->today().startOfDay()));
    NewVisitRow visit;
    visit.shopId = ctx.shopId;
    visit.drId = ctx.userId;
    visit.clinicTimes = QStringLiteral("1");
    const QString num = CreateVisitRowWithPatient(*ctx.db, pat, visit, ctx.clock->now());
    if (num.isEmpty()) {
        qCWarning(lcReg) << "registering a new patient failed in clinic" << ctx.shopId;
        show(ctx, kSaveFailed);
        return r;
    }
    // The visit row names the patient the insert created.
    SqlStatement find("SELECT patId FROM tcm.his_reg_a WHERE shopId = :shopId "
                      "AND outpatNum = :outpatNum");
    find.bind(QStringLiteral(":shopId"), idValue(ctx.shopId))
        .bind(QStringLiteral(":outpatNum"), num);
    QSqlQuery *q = ctx.db->GetDB(find, true);
    if (q && q->next())
        r.patId = q->value(0).toInt();
    if (q)
        q->finish();
    r.outpatNum = num;
    r.ok = r.patId > 0;
    return r;
}

RegResult RegisterVisit(const RecordsContext &ctx, int patId)
{
    RegResult r;
    // Only a patient of this clinic can be registered here.
    SqlStatement own("SELECT PatId FROM tcm.pat WHERE PatId = :patId AND shopId = :shopId");
    own.bind(QStringLiteral(":patId"), patId).bind(QStringLiteral(":shopId"), idValue(ctx.shopId));
    QSqlQuery *q = ctx.db->GetDB(own, true);
    const bool known = q && q->next();
    if (q)
        q->finish();
    if (!known) {
        show(ctx, kSaveFailed);
        return r;
    }
    NewVisitRow visit;
    visit.shopId = ctx.shopId;
    visit.patId = QString::number(patId);
    visit.drId = ctx.userId;
    visit.clinicTimes = GetClinicTimes(*ctx.db, ctx.shopId, visit.patId);
    const QString num = CreateVisitRow(*ctx.db, visit, ctx.clock->now());
    if (num.isEmpty()) {
        qCWarning(lcReg) << "registering a visit of patient" << patId << "failed";
        show(ctx, kSaveFailed);
        return r;
    }
    r.ok = true;
    r.patId = patId;
    r.outpatNum = num;
    return r;
}

} // namespace hs
