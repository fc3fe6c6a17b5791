#include "app/core/login_logic.h"

#include "data/db/dmserver.h"
#include "data/log/log_categories.h"
#include "data/schema/install_key.h"
#include "data/text/cipher.h"

#include <QSqlQuery>
#include <QVariant>

namespace hs {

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
    SqlStatement stmt(QStringLiteral(
        "SELECT id, shopId, shopName, name FROM tcm.[user] WHERE userid = :userid AND pwd = :pwd"));
    QString error;
    const QString pwd = cipher.EnCrypt(password, &error);
    if (!error.isEmpty() || pwd.isEmpty())
        return SignInResult::CipherFailed;
    stmt.bind(QStringLiteral(":userid"), userName);
    stmt.bind(QStringLiteral(":pwd"), pwd);
    QSqlQuery *q = db.GetDB(stmt, true);
    if (!q)
        return SignInResult::NoResult;
    if (!q->next()) {
        q->finish();
        // A settings file with another installation's key makes every
        // password look wrong: say what is really the matter.
        if (compareInstallationKey(db, cipher) == KeyMatch::Differs) {
            qCWarning(lcLogin) << "the installation key does not fit the clinic data";
            return SignInResult::KeyMismatch;
        }
        return SignInResult::NotFound;
    }
    SignInValues found;
    found.UserId = q->value(0).toString();
    found.ShopId = q->value(1).toString();
    found.ShopName = q->value(2).toString();
    found.UserName = q->value(3).toString();
    const bool several = q->next();
    q->finish();
    if (several) {
        qCWarning(lcLogin) << "several accounts share one login name and password; none signed in";
        return SignInResult::Ambiguous;
    }
    *values = found;
    return SignInResult::Ok;
}

} // namespace hs
