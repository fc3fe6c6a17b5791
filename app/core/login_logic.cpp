#include "app/core/login_logic.h"

#include "data/db/account_store.h"
#include "data/db/dmserver.h"
#include "data/log/log_categories.h"
#include "data/db/install_key.h"
#include "data/text/cipher.h"
#include "data/text/password_hash.h"

#include <QList>
#include <QLoggingCategory>

namespace hs {

namespace {

// A row still holding the old cipher form is rewritten as a hash at its first
// sign-in; only while it still holds that password.
void RewriteAsHash(TDMServer &db, const Cipher &cipher, const StoredAccount &account,
    const QString &password)
{
    const QString hash = HashPassword(password);
    if (hash.isEmpty()
        || ChangeStoredPassword(db, cipher, account.shopId, account.id, password, hash).outcome
            != PasswordCheck::Ok)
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
    // The server checks the password (the embedded database: the account
    // store), counts wrong ones and hands out the account only on success.
    const SignInCheck checked = CheckSignIn(db, cipher, userName, password);
    switch (checked.outcome) {
    case PasswordCheck::Failed:
        return SignInResult::NoResult;
    case PasswordCheck::Locked:
        qCWarning(lcLogin) << "sign-in refused: too many wrong passwords for this account";
        values->waitSeconds = checked.waitSeconds;
        return SignInResult::Locked;
    case PasswordCheck::Wrong:
        // A settings file with another installation's key makes every
        // password look wrong: say what is really the matter.
        if (compareInstallationKey(db, cipher) == KeyMatch::Differs) {
            qCWarning(lcLogin) << "the installation key does not fit the clinic data";
            return SignInResult::KeyMismatch;
        }
        return SignInResult::NotFound;
    case PasswordCheck::Ambiguous:
        qCWarning(lcLogin) << "several accounts share one login name and password; none signed in";
        return SignInResult::Ambiguous;
    case PasswordCheck::Ok:
        break;
    }
    const StoredAccount &a = checked.account;
    *values = { a.shopId, a.shopName, a.id, a.name, 0 };
    if (checked.oldForm)
        RewriteAsHash(db, cipher, a, password);
    return SignInResult::Ok;
}

} // namespace hs
