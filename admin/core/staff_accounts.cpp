#include "admin/core/staff_accounts.h"

#include "admin/core/admin_log.h"
#include "admin/core/admin_sql.h"
#include "data/db/account_store.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/text/money.h"
#include "data/text/password_hash.h"

#include <QSqlQuery>
#include <QStringList>

namespace hs {

namespace {

// Commission cells that are not numbers count as 0.
double cellNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

QString PerText(const QList<PerRow> &rows)
{
    QStringList parts;
    for (const PerRow &r : rows) {
        if (r.complete())
            parts.append(QStringList{r.from, r.to, r.percent}.join(u','));
    }
    return parts.join(u'|');
}

QList<PerRow> ParsePer(const QString &per)
{
    QList<PerRow> rows;
    const QStringList parts = per.split(u'|', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList cells = part.split(u',');
        rows.append({cells.value(0), cells.value(1), cells.value(2)});
    }
    return rows;
}

QString ChkStaff(const StaffInput &in)
{
    for (const PerRow &r : in.per) {
        if (r.complete() && cellNumber(r.to) <= cellNumber(r.from))
            return QStringLiteral("范围2要大于范围1");
    }
    for (const PerRow &r : in.per) {
        if (r.complete() && cellNumber(r.percent) > 100)
            return QStringLiteral("分成比例不能大于100");
    }
    // Ranges follow each other upwards: each complete row starts above the
    // previous complete one (starts of 0 or below are not compared).
    double lastFrom = 0;
    for (const PerRow &r : in.per) {
        if (!r.complete())
            continue;
        const double from = cellNumber(r.from);
        if (from <= 0)
            continue;
        if (lastFrom > 0 && from <= lastFrom)
            return QStringLiteral("范围2要大于范围1");
        lastFrom = from;
    }
    if (in.name.trimmed().isEmpty())
        return QStringLiteral("姓名没有填写");
    if (in.gender.trimmed().isEmpty())
        return QStringLiteral("性别没有填写");
    if (in.tel.trimmed().isEmpty())
        return QStringLiteral("电话没有填写");
    // The login window takes digits only: any other name could never sign in.
    if (in.editId == 0 && !IsMobileNumber(in.tel))
        return QStringLiteral("手机号码为11位数字");
    if (in.editId == 0 && in.pwd.isEmpty())
        return QStringLiteral("密码没有填写");
    if (!in.pwd.isEmpty()) {
        if (const QString why = ChkNewPassword(in.pwd); !why.isEmpty())
            return why;
    }
    bool ok = false;
    const int fee = in.fee.trimmed().toInt(&ok);
    if (!ok || fee < 0)
        return QStringLiteral("挂号费只能填写0或大于0");
    return {};
}

bool GetUser(TDMServer &db, const QString &shopId, QList<StaffRow> *rows)
{
    SqlStatement stmt(QStringLiteral(
        "SELECT id, name, gender, userid, fee, power, address, per, [role], type "
        "FROM tcm.[user] WHERE shopId = :shopId ORDER BY id"));
    stmt.bind(QStringLiteral(":shopId"), idValue(shopId));
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return false;
    rows->clear();
    while (q->next()) {
        StaffRow r;
        r.id = q->value(0).toString();
        r.name = q->value(1).toString();
        r.gender = q->value(2).toString();
        r.userid = q->value(3).toString();
        r.fee = FormatFixed(Money::Stored(q->value(4)).E4(), 0); // none: "0"
        r.power = q->value(5).toString();
        r.address = q->value(6).toString();
        r.per = q->value(7).toString();
        r.role = q->value(8).toString();
        r.owner = q->value(9).toInt() == 1;
        rows->append(r);
    }
    q->finish();
    return true;
}

AdminOutcome SaveStaff(TDMServer &db, const QString &shopId, const QString &shopName,
                       const StaffInput &in)
{
    if (const QString why = ChkStaff(in); !why.isEmpty())
        return AdminOutcome::refused(why);
    const QString failed = QStringLiteral("保存失败");
    const QString duplicate = QStringLiteral("手机号码重复");
    QString hash;
    if (!in.pwd.isEmpty()) {
        hash = HashPassword(in.pwd);
        if (hash.isEmpty())
            return AdminOutcome::refused(failed);
    }
    const int fee = in.fee.trimmed().toInt();
    const QString per = PerText(in.per);

    if (in.editId == 0) {
        bool queryFailed = false;
        if (LoginNameTaken(db, in.tel, &queryFailed))
            return AdminOutcome::refused(duplicate);
        if (queryFailed)
            return AdminOutcome::refused(failed);
        // The account, then its password through the account store (on the
        // central server only its functions write passwords), in one transaction.
        SqlStatement insert(QStringLiteral(
            "INSERT INTO tcm.[user] (shopId, shopName, name, gender, userid, fee, power, "
            "per, [role]) VALUES (:shopId, :shopName, :name, :gender, :userid, :fee, "
            ":power, :per, :role)"));
        insert.bind(QStringLiteral(":shopId"), idValue(shopId))
            .bind(QStringLiteral(":shopName"), shopName)
            .bind(QStringLiteral(":name"), in.name.trimmed())
            .bind(QStringLiteral(":gender"), in.gender)
            .bind(QStringLiteral(":userid"), in.tel)
            .bind(QStringLiteral(":fee"), fee)
            .bind(QStringLiteral(":power"), in.power)
            .bind(QStringLiteral(":per"), per)
            .bind(QStringLiteral(":role"), in.role);
        if (db.ExecLstSql({ insert, StorePasswordStatement(db, shopId, in.tel, hash) }, true))
            return AdminOutcome::done(QStringLiteral("保存成功"));
        // Another desk may have taken the name a moment ago: the unique index refused it.
        if (LoginNameTaken(db, in.tel, &queryFailed))
            return AdminOutcome::refused(duplicate);
        qCWarning(lcAdmin) << "a new staff account of clinic" << shopId << "was not written";
        return AdminOutcome::refused(failed);
    }

    if (!hash.isEmpty() && QString::number(in.editId) != in.editorId) {
        SqlStatement owner(QStringLiteral("SELECT id FROM tcm.[user] WHERE id = :id AND shopId = :shopId "
                                          "AND type = 1"));
        owner.bind(QStringLiteral(":id"), in.editId).bind(QStringLiteral(":shopId"), idValue(shopId));
        bool queryFailed = false;
        if (RowExists(db, owner, &queryFailed))
            return AdminOutcome::refused(QStringLiteral("创建人的密码只能由本人修改"));
        if (queryFailed)
            return AdminOutcome::refused(failed);
    }
    SqlStatement update(QStringLiteral(
        "UPDATE tcm.[user] SET name = :name, gender = :gender, fee = :fee, power = :power, "
        "per = :per, [role] = :role WHERE id = :id AND shopId = :shopId RETURNING userid"));
    update.bind(QStringLiteral(":name"), in.name.trimmed())
        .bind(QStringLiteral(":gender"), in.gender)
        .bind(QStringLiteral(":fee"), fee)
        .bind(QStringLiteral(":power"), in.power)
        .bind(QStringLiteral(":per"), per)
        .bind(QStringLiteral(":role"), in.role)
        .bind(QStringLiteral(":id"), in.editId)
        .bind(QStringLiteral(":shopId"), idValue(shopId));
    QString login;
    const int changed = ExecCounted(db, update, &login);
    if (changed != 1) {
        qCWarning(lcAdmin) << "staff update of account" << in.editId << "in clinic" << shopId
                           << "changed" << changed << "rows instead of one";
        return AdminOutcome::refused(failed);
    }
    if (!hash.isEmpty() && !db.ExecLstSql({ StorePasswordStatement(db, shopId, login, hash) }, true)) {
        qCWarning(lcAdmin) << "the new password of account" << in.editId << "in clinic" << shopId
                           << "was not stored";
        return AdminOutcome::refused(failed);
    }
    return AdminOutcome::done(QStringLiteral("保存成功"));
}

} // namespace hs
