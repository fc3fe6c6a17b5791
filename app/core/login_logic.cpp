#include "app/core/login_logic.h"

#include "data/db/account_store.h"
#include "data/db/dmserver.h"
#include "data/log/log_categories.h"
#include "data/schema/install_key.h"
#include "data/text/cipher.h"
#include "data/text/password_hash.h"

#include <QList>
#include <QLoggingCategory>

namespace hs {

namespace {

// A row still holding the old cipher form is rewritten as a hash at its first
// sign-in; only while it still holds the value just checked.
void RewriteAsHash(TDMServer &db, const StoredAccount &account, const QString &password)
{
    if (ReplaceStoredPassword(db, account, HashPassword(password)) != 1)
        qCWarning(lcLogin) << "could not rewrite the password of user" << account.id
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
    bool failed = false;
    if (!ServesClinics(db, &failed)) {
        if (failed)
            return SignInResult::NoResult;
        qCWarning(lcLogin) << "the installation's database login may only sign clinics up";
        return SignInResult::SignUpOnly;
    }
    // The password is checked here, not by the server: stored values are
    // salted hashes (or, in rows of older versions, cipher text).
    QList<StoredAccount> accounts;
    if (!ReadAccountsByLogin(db, userName, &accounts))
        return SignInResult::NoResult;
    struct Match
    {
        StoredAccount account;
        PwdMatch how;
    };
    QList<Match> matches;
    for (const StoredAccount &account : std::as_const(accounts)) {
        const PwdMatch how = CheckPassword(password, account.pwd, cipher);
        if (how != PwdMatch::No)
            matches.append({ account, how });
    }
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
    *values = { m.account.shopId, m.account.shopName, m.account.id, m.account.name };
    if (m.how == PwdMatch::OldCipher)
        RewriteAsHash(db, m.account, password);
    return SignInResult::Ok;
}

} // namespace hs
