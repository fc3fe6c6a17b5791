#include "data/db/account_store.h"

#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/log/log_categories.h"
#include "data/text/cipher.h"
#include "data/text/password_hash.h"

#include <QDateTime>
#include <QSqlQuery>

namespace hs {

namespace {

bool central(const TDMServer &db)
{
    return db.settings().backend == InstallSettings::Backend::Postgres;
}

// The key of the typed password the server compares: PBKDF2 with the stored
// cost and salt, or the cipher text for a row of an older version.
bool serverKey(TDMServer &db, const Cipher &cipher, const QString &login, const QString &password,
    QString *key, bool *known)
{
    SqlStatement method("SELECT iterations, salt FROM tcm.hs_sign_in_method(:login)");
    method.bind(QStringLiteral(":login"), login);
    QSqlQuery *q = db.GetDB(method, true);
    if (!q)
        return false;
    *known = q->next();
    const int iterations = *known ? q->value(0).toInt() : 0;
    const QString salt = *known ? q->value(1).toString() : QString();
    q->finish();
    if (*known)
        *key = iterations > 0 ? PasswordKey(password, iterations, salt) : cipher.EnCrypt(password);
    return true;
}

SignInCheck checkOnServer(TDMServer &db, const Cipher &cipher, const QString &login,
    const QString &password)
{
    SignInCheck r;
    QString key;
    bool known = false;
    if (!serverKey(db, cipher, login, password, &key, &known))
        return r;
    if (!known) {
        r.outcome = PasswordCheck::Wrong;
        return r;
    }
    // Counted by the server: sent once, never again.
    SqlStatement check("SELECT status, waitSeconds, id, shopId, shopName, name, userid, oldForm "
                       "FROM tcm.hs_sign_in(:login, :key)");
    check.bind(QStringLiteral(":login"), login).bind(QStringLiteral(":key"), key);
    QSqlQuery *q = db.GetDBChange(check);
    if (!q)
        return r;
    if (!q->next()) {
        q->finish();
        r.outcome = PasswordCheck::Wrong;
        return r;
    }
    const int status = q->value(0).toInt();
    r.waitSeconds = q->value(1).toInt();
    r.account = { q->value(2).toString(), q->value(3).toString(), q->value(4).toString(),
        q->value(5).toString(), q->value(6).toString() };
    r.oldForm = q->value(7).toBool();
    q->finish();
    r.outcome = status == 0 ? PasswordCheck::Ok
        : status == 2       ? PasswordCheck::Locked
                            : PasswordCheck::Wrong;
    return r;
}

// The embedded database: the same rules as the server's functions.
struct LocalFailures
{
    bool failed = false;
    int waitSeconds = 0; // > 0: locked
};

LocalFailures lockOf(TDMServer &db, const QString &login)
{
    LocalFailures f;
    SqlStatement read("SELECT lockedUntil FROM tcm.hs_sign_in_failure WHERE userid = :userid");
    read.bind(QStringLiteral(":userid"), login);
    QSqlQuery *q = db.GetDB(read, true);
    if (!q) {
        f.failed = true;
        return f;
    }
    const qint64 until = q->next() ? q->value(0).toLongLong() : 0;
    q->finish();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    f.waitSeconds = until > now ? int(until - now) : 0;
    return f;
}

// Counts a wrong password; the wait it starts (0: none yet).
int countFailure(TDMServer &db, const QString &login)
{
    SqlStatement count(
        "INSERT INTO tcm.hs_sign_in_failure (userid, failures, lockedUntil) "
        "VALUES (:userid, 1, NULL) ON CONFLICT (userid) DO UPDATE SET "
        "failures = failures + 1, "
        "lockedUntil = CASE WHEN failures + 1 >= :max THEN :until END");
    count.bind(QStringLiteral(":userid"), login)
        .bind(QStringLiteral(":max"), kMaxPasswordFailures)
        .bind(QStringLiteral(":until"), QDateTime::currentSecsSinceEpoch() + kPasswordLockSeconds);
    if (!db.ExecSql(count, true))
        qCWarning(lcLogin) << "a wrong password could not be counted";
    return lockOf(db, login).waitSeconds;
}

void clearFailures(TDMServer &db, const QString &login)
{
    SqlStatement clear("DELETE FROM tcm.hs_sign_in_failure WHERE userid = :userid");
    clear.bind(QStringLiteral(":userid"), login);
    db.ExecSql(clear, true);
}

struct LocalAccount
{
    StoredAccount account;
    QString pwd;
};

bool readLocal(TDMServer &db, const SqlStatement &stmt, QList<LocalAccount> *out)
{
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return false;
    while (q->next()) {
        out->append({ { q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                          q->value(3).toString(), q->value(4).toString() },
            q->value(5).toString() });
    }
    q->finish();
    return true;
}

// Checks a typed password against the stored rows of one login name (one,
// but a database of an older version may have several), counting the
// outcome; a right one rewrites a workstation hash in its sealed form.
SignInCheck checkLocal(TDMServer &db, const Cipher &cipher, const QList<LocalAccount> &rows,
    const QString &password)
{
    SignInCheck r;
    const QString login = rows.first().account.userid;
    const LocalFailures lock = lockOf(db, login);
    if (lock.failed)
        return r;
    if (lock.waitSeconds > 0) {
        r.outcome = PasswordCheck::Locked;
        r.waitSeconds = lock.waitSeconds;
        return r;
    }
    const LocalAccount *match = nullptr;
    PwdMatch how = PwdMatch::No;
    for (const LocalAccount &candidate : rows) {
        const PwdMatch m = CheckPassword(password, candidate.pwd, cipher);
        if (m == PwdMatch::No)
            continue;
        if (match) {
            r.outcome = PasswordCheck::Ambiguous;
            return r;
        }
        match = &candidate;
        how = m;
    }
    if (!match) {
        r.waitSeconds = countFailure(db, login);
        r.outcome = r.waitSeconds > 0 ? PasswordCheck::Locked : PasswordCheck::Wrong;
        return r;
    }
    const LocalAccount &row = *match;
    clearFailures(db, login);
    if (how == PwdMatch::Hash && SealPasswordHash(row.pwd) != row.pwd) {
        SqlStatement seal("UPDATE tcm.[user] SET pwd = :sealed WHERE id = :id AND pwd = :pwd");
        seal.bind(QStringLiteral(":sealed"), SealPasswordHash(row.pwd))
            .bind(QStringLiteral(":id"), idValue(row.account.id))
            .bind(QStringLiteral(":pwd"), row.pwd);
        db.ExecSql(seal, true);
    }
    r.outcome = PasswordCheck::Ok;
    r.account = row.account;
    r.oldForm = how == PwdMatch::OldCipher;
    return r;
}

const QString kColumns = QStringLiteral("id, shopId, shopName, name, userid, pwd");

} // namespace

SignInCheck CheckSignIn(TDMServer &db, const Cipher &cipher, const QString &login,
    const QString &password)
{
    if (central(db))
        return checkOnServer(db, cipher, login, password);
    SqlStatement stmt(
        QStringLiteral("SELECT %1 FROM tcm.[user] WHERE userid = :userid ORDER BY id").arg(kColumns));
    stmt.bind(QStringLiteral(":userid"), login);
    QList<LocalAccount> rows;
    if (!readLocal(db, stmt, &rows))
        return {};
    if (rows.isEmpty()) {
        SignInCheck r;
        r.outcome = PasswordCheck::Wrong;
        return r;
    }
    return checkLocal(db, cipher, rows, password);
}

PasswordChangeCheck ChangeStoredPassword(TDMServer &db, const Cipher &cipher,
    const QString &shopId, const QString &id, const QString &oldPassword, const QString &newHash)
{
    PasswordChangeCheck r;
    if (central(db)) {
        SqlStatement name("SELECT userid FROM tcm.[user] WHERE id = :id AND shopId = :shopId");
        name.bind(QStringLiteral(":id"), idValue(id)).bind(QStringLiteral(":shopId"), idValue(shopId));
        QSqlQuery *q = db.GetDB(name, true);
        if (!q)
            return r;
        const QString login = q->next() ? q->value(0).toString() : QString();
        q->finish();
        if (login.isEmpty())
            return r; // no such account in this clinic
        QString key;
        bool known = false;
        if (!serverKey(db, cipher, login, oldPassword, &key, &known))
            return r;
        if (!known) {
            r.outcome = PasswordCheck::Wrong;
            return r;
        }
        SqlStatement change("SELECT tcm.hs_change_password(:login, :key, :new)");
        change.bind(QStringLiteral(":login"), login)
            .bind(QStringLiteral(":key"), key)
            .bind(QStringLiteral(":new"), newHash);
        q = db.GetDBChange(change);
        if (!q)
            return r;
        const int changed = q->next() ? q->value(0).toInt() : -2;
        q->finish();
        if (changed == -1)
            r.waitSeconds = kPasswordLockSeconds; // at most this long

        r.outcome = changed == 1 ? PasswordCheck::Ok
            : changed == 0       ? PasswordCheck::Wrong
            : changed == -1      ? PasswordCheck::Locked
                                 : PasswordCheck::Failed;
        return r;
    }
    SqlStatement stmt(
        QStringLiteral("SELECT %1 FROM tcm.[user] WHERE id = :id AND shopId = :shopId").arg(kColumns));
    stmt.bind(QStringLiteral(":id"), idValue(id)).bind(QStringLiteral(":shopId"), idValue(shopId));
    QList<LocalAccount> rows;
    if (!readLocal(db, stmt, &rows))
        return r;
    if (rows.isEmpty())
        return r; // no such account in this clinic
    const SignInCheck checked = checkLocal(db, cipher, rows, oldPassword);
    if (checked.outcome != PasswordCheck::Ok) {
        r.outcome = checked.outcome == PasswordCheck::Ambiguous ? PasswordCheck::Failed
                                                                : checked.outcome;
        r.waitSeconds = checked.waitSeconds;
        return r;
    }
    const QString sealed = SealPasswordHash(newHash);
    if (sealed.isEmpty())
        return r;
    SqlStatement update("UPDATE tcm.[user] SET pwd = :new WHERE id = :id AND shopId = :shopId");
    update.bind(QStringLiteral(":new"), sealed)
        .bind(QStringLiteral(":id"), idValue(id))
        .bind(QStringLiteral(":shopId"), idValue(shopId));
    r.outcome = db.ExecSql(update, true) ? PasswordCheck::Ok : PasswordCheck::Failed;
    return r;
}

SqlStatement StorePasswordStatement(const TDMServer &db, const QString &shopId,
    const QString &login, const QString &hash)
{
    if (central(db)) {
        SqlStatement stmt("SELECT tcm.hs_set_password(:pwdLogin, :pwdHash)");
        stmt.bind(QStringLiteral(":pwdLogin"), login).bind(QStringLiteral(":pwdHash"), hash);
        return stmt;
    }
    SqlStatement stmt("UPDATE tcm.[user] SET pwd = :pwdHash WHERE userid = :pwdLogin "
                      "AND shopId = :pwdShop");
    stmt.bind(QStringLiteral(":pwdHash"), SealPasswordHash(hash))
        .bind(QStringLiteral(":pwdLogin"), login)
        .bind(QStringLiteral(":pwdShop"), idValue(shopId));
    return stmt;
}

QString PasswordLockedText(int waitSeconds)
{
    const int minutes = qMax(1, (waitSeconds + 59) / 60);
    return QStringLiteral("密码错误次数过多，请%1分钟后再试").arg(minutes);
}

bool LoginNameTaken(TDMServer &db, const QString &login, bool *failed)
{
    SqlStatement stmt(central(db)
            ? QStringLiteral("SELECT 1 WHERE tcm.hs_login_taken(:userid)")
            : QStringLiteral("SELECT id FROM tcm.[user] WHERE userid = :userid"));
    stmt.bind(QStringLiteral(":userid"), login);
    QSqlQuery *q = db.GetDB(stmt, true);
    *failed = q == nullptr;
    if (!q)
        return false;
    const bool taken = q->next();
    q->finish();
    return taken;
}

bool ServesClinics(TDMServer &db, bool *failed)
{
    *failed = false;
    if (!central(db))
        return true;
    QSqlQuery *q = db.GetDB(
        SqlStatement("SELECT has_function_privilege('tcm.hs_sign_in(text, text)', 'EXECUTE')"),
        true);
    *failed = q == nullptr;
    const bool may = q && q->next() && q->value(0).toBool();
    if (q)
        q->finish();
    return may;
}

} // namespace hs
