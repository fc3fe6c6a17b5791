#include "admin/core/clinic_signup.h"

#include "admin/core/admin_log.h"
#include "admin/core/admin_sql.h"
#include "data/db/dmserver.h"
#include "data/db/template_catalogue.h"
#include "data/text/password_hash.h"

#include <QSqlQuery>

namespace hs {

namespace {

const QString kRegistered = QStringLiteral("已注册，请与服务商联系");
const QString kTelTaken = QStringLiteral("电话号码已被注册，请与服务商联系");
// The server takes an address of at most this many characters.
constexpr qsizetype kMaxAddressLength = 100;
const QString kTooManySignUps = QStringLiteral("注册过于频繁，请一小时后再试");

// The new clinic's row, found inside the sign-up's own transaction.
const QString kNewShop = QStringLiteral("s.name = :shopName2 AND s.tel = :shopTel2");

SqlStatement clinicQuery(const QString &name, const QString &tel)
{
    SqlStatement find(QStringLiteral("SELECT id FROM tcm.shop WHERE name = :name AND tel = :tel"));
    find.bind(QStringLiteral(":name"), name).bind(QStringLiteral(":tel"), tel);
    return find;
}

SqlStatement loginQuery(const QString &tel)
{
    SqlStatement find(QStringLiteral("SELECT id FROM tcm.[user] WHERE userid = :userid"));
    find.bind(QStringLiteral(":userid"), tel);
    return find;
}

SqlStatement &bindNewShop(SqlStatement &stmt, const QString &name, const QString &tel)
{
    return stmt.bind(QStringLiteral(":shopName2"), name).bind(QStringLiteral(":shopTel2"), tel);
}

// Why a sign-up cannot go ahead (empty: it can); *failed when the server
// could not be asked.
QString ChkRegistered(TDMServer &db, const QString &name, const QString &tel, bool *failed)
{
    if (RowExists(db, clinicQuery(name, tel), failed))
        return kRegistered;
    if (*failed)
        return {};
    if (RowExists(db, loginQuery(tel), failed))
        return kTelTaken;
    return {};
}

// On the central server the clinic's row, its first account and its starting
// catalogue are written by the server's sign-up function, as its owner: the
// login of a workstation sees no other clinic, and a sign-up login sees
// nothing at all.
SignUpResult SignUpOnServer(TDMServer &db, const QString &name, const QString &tel,
    const QString &contact, const QString &addr, const QString &hash)
{
    SignUpResult result;
    SqlStatement call(QStringLiteral(
        "SELECT tcm.hs_sign_up(:name, :contact, :tel, :addr, :userid, :pwd)"));
    call.bind(QStringLiteral(":name"), name)
        .bind(QStringLiteral(":contact"), contact)
        .bind(QStringLiteral(":tel"), tel)
        .bind(QStringLiteral(":addr"), addr)
        .bind(QStringLiteral(":userid"), tel)
        .bind(QStringLiteral(":pwd"), hash);
    QSqlQuery *q = db.GetDBChange(call);
    const int id = q && q->next() ? q->value(0).toInt() : -99; // no answer
    if (q)
        q->finish();
    if (id > 0) {
        result.shopId = id;
        result.outcome = AdminOutcome::done(QStringLiteral("注册成功"));
    } else if (id == -1) {
        // The server does not tell an existing clinic from a login name in use.
        result.outcome = AdminOutcome::refused(kRegistered);
    } else if (id == -2) {
        qCWarning(lcAdmin) << "the server's hourly limit of sign-ups is reached";
        result.outcome = AdminOutcome::refused(kTooManySignUps);
    } else {
        qCWarning(lcAdmin) << "the sign-up of a clinic failed on the server";
        result.outcome = AdminOutcome::refused(QStringLiteral("注册失败"));
    }
    return result;
}

} // namespace

QString ChkSignUp(const SignUpInput &in)
{
    const qsizetype contact = in.contact.trimmed().size();
    if (contact < 2 || contact > 10)
        return QStringLiteral("联系人没有填写");
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("中医馆名称没有填写");
    if (name.size() > 20)
        return QStringLiteral("中医馆名称字数太多");
    // The telephone is the login name: the login window takes ASCII digits only.
    if (!IsMobileNumber(in.tel.trimmed()))
        return QStringLiteral("电话号码为11位数字");
    if (const QString why = ChkNewPassword(in.pwd); !why.isEmpty())
        return why;
    if (in.pwd.size() > 15)
        return QStringLiteral("密码长度不能超过15位");
    if (in.addr.trimmed().size() > kMaxAddressLength)
        return QStringLiteral("地址字数太多");
    return {};
}

SignUpResult SignUpClinic(TDMServer &db, const SignUpInput &in)
{
    SignUpResult result;
    if (const QString why = ChkSignUp(in); !why.isEmpty()) {
        result.outcome = AdminOutcome::refused(why);
        return result;
    }
    // Stored trimmed, as they are looked up.
    const QString name = in.name.trimmed();
    const QString tel = in.tel.trimmed();
    const QString contact = in.contact.trimmed();
    const QString addr = in.addr.trimmed();

    const bool central = db.settings().backend == InstallSettings::Backend::Postgres;
    bool failed = false;
    if (!central) {
        if (const QString why = ChkRegistered(db, name, tel, &failed); !why.isEmpty() || failed) {
            // A failed query has shown the data module's message already.
            result.outcome = AdminOutcome::refused(why);
            return result;
        }
    }
    const QString hash = HashPassword(in.pwd);
    if (hash.isEmpty()) {
        result.outcome = AdminOutcome::refused(QStringLiteral("注册失败"));
        return result;
    }
    if (central)
        return SignUpOnServer(db, name, tel, contact, addr, hash);

    SqlStatement shop(QStringLiteral("INSERT INTO tcm.shop (name, contactName, tel, address) "
                                     "VALUES (:name, :contact, :tel, :addr)"));
    shop.bind(QStringLiteral(":name"), name)
        .bind(QStringLiteral(":contact"), contact)
        .bind(QStringLiteral(":tel"), tel)
        .bind(QStringLiteral(":addr"), addr);
    SqlStatement user(QStringLiteral(
        "INSERT INTO tcm.[user] (shopId, shopName, name, userid, pwd, address, type) "
        "SELECT s.id, s.name, :contact, s.tel, :pwd, s.address, 1 FROM tcm.shop s WHERE ")
        + kNewShop);
    user.bind(QStringLiteral(":contact"), contact).bind(QStringLiteral(":pwd"), hash);
    bindNewShop(user, name, tel);
    // The template's whole catalogue, for the clinic just inserted.
    SqlStatement newShop(QStringLiteral("(SELECT s.id FROM tcm.shop s WHERE ") + kNewShop
        + QLatin1Char(')'));
    bindNewShop(newShop, name, tel);
    const QList<SqlStatement> catalogue = TemplateCatalogueCopy(newShop);

    if (!db.ExecLstSql(QList<SqlStatement> { shop, user } + catalogue, true)) {
        // Another desk may have signed the same clinic up a moment ago: the
        // unique indexes refused this one, and nothing of it stays.
        failed = false;
        const QString why = ChkRegistered(db, name, tel, &failed);
        if (why.isEmpty())
            qCWarning(lcAdmin) << "the sign-up of a clinic failed; nothing was written";
        result.outcome = AdminOutcome::refused(why.isEmpty() ? QStringLiteral("注册失败") : why);
        return result;
    }
    QSqlQuery *q = db.GetDB(clinicQuery(name, tel), true);
    if (q && q->next())
        result.shopId = q->value(0).toInt();
    if (q)
        q->finish();
    result.outcome = AdminOutcome::done(QStringLiteral("注册成功"));
    return result;
}

} // namespace hs
