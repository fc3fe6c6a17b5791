#include "app/core/login_logic.h"

#include "data/db/dmserver.h"
#include "data/log/log_categories.h"
#include "data/schema/install_key.h"
#include "data/db/sql_dialect.h"
#include "data/text/cipher.h"
#include "data/text/password_hash.h"

#include <QList>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QVariant>

namespace hs {

namespace {


// A row still holding the old cipher form is rewritten as a hash at its first
// sign-in; only while it still holds the value just checked.
void RewriteAsHash(TDMServer &db, const SignInValues &row, const QString &stored,
                   const QString &password)
{
    const QString hash = HashPassword(password);
    SqlStatement update(QStringLiteral("UPDATE tcm.[user] SET pwd = :hash "
                                       "WHERE id = :id AND shopId = :shopId AND pwd = :old"));
    update.bind(QStringLiteral(":hash"), hash)
        .bind(QStringLiteral(":id"), idValue(row.UserId))
        .bind(QStringLiteral(":shopId"), idValue(row.ShopId))
        .bind(QStringLiteral(":old"), stored);
    if (hash.isEmpty() || !db.ExecSql(update, true))
        qCWarning(lcLogin) << "could not rewrite the password of user" << row.UserId
                           << "as a hash; it is rewritten at the next sign-in";
}

} // namespace

QString ChkLogin(const QString &userName, const QString &password)
{
    const QString user = userName.trimmed();
    if (user.isEmpty())
        return QStringLiteral("用户名没有填写");
    if (password.trimmed().isEmpty())
        return QStringLiteral("密码没有填写");
    if (password == QString::fromUtf16(kPwdPlaceholder))
        return QStringLiteral("密码没有填写");
    for (const QChar c : user) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral("用户名为手机号码");
    }
    return {};
}

QString RotatePwdForStore(const QString &cipherHex)
{
    if (cipherHex.size() <= 4)
        return cipherHex;
    return cipherHex.mid(4) + cipherHex.left(4);
}

QString RotatePwdForRestore(const QString &stored)
{
    if (stored.size() <= 4)
        return stored;
    return stored.right(4) + stored.left(stored.size() - 4);
}

SignInResult SignIn(TDMServer &db, const Cipher &cipher, const QString &userName,
                    const QString &password, SignInValues *values)
{
    // The password is checked here, not by the server: stored values are
    // salted hashes (or, in rows of older versions, cipher text).
    SqlStatement stmt(QStringLiteral(
        "SELECT id, shopId, shopName, name, pwd FROM tcm.[user] WHERE userid = :userid"));
    stmt.bind(QStringLiteral(":userid"), userName);
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return SignInResult::NoResult;
    struct Match
    {
        SignInValues values;
        QString stored;
        PwdMatch how;
    };
    QList<Match> matches;
    while (q->next()) {
        const QString stored = q->value(4).toString();
        const PwdMatch how = CheckPassword(password, stored, cipher);
        if (how == PwdMatch::No)
            continue;
        matches.append({{q->value(1).toString(), q->value(2).toString(), q->value(0).toString(),
                         q->value(3).toString()},
                        stored, how});
    }
    q->finish();
    if (matches.isEmpty()) {
        // A settings file with another installation's key makes every
        // password look wrong: say what is really the matter.
        if (compareInstallationKey(db, cipher) == KeyMatch::Differs) {
            qCWarning(lcLogin) << "the installation key does not fit the clinic data";
            return SignInResult::KeyMismatch;
        }
        return SignInResult::NotFound;
    }
    if (matches.size() > 1) {
        qCWarning(lcLogin) << "several accounts share one login name and password; none signed in";
        return SignInResult::Ambiguous;
    }
    const Match &m = matches.first();
    *values = m.values;
    if (m.how == PwdMatch::OldCipher)
        RewriteAsHash(db, m.values, m.stored, password);
    return SignInResult::Ok;
}

} // namespace hs
