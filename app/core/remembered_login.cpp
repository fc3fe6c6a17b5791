#include "app/core/remembered_login.h"

#include "app/core/login_logic.h"
#include "data/db/set_ini.h"
#include "data/log/log_categories.h"
#include "data/text/cipher.h"

namespace hs {

RememberedLogin ReadRememberedLogin(const SetIni &ini, const Cipher &cipher)
{
    RememberedLogin out;
    if (!ini.exists())
        return out;
    out.user = ini.loginUser();
    const QString stored = ini.loginPwd();
    if (stored.isEmpty())
        return out;
    QString error;
    const QString plain = cipher.DeCrypt(RotatePwdForRestore(stored), &error);
    if (!error.isEmpty()) {
        qCWarning(lcLogin) << "the remembered password cannot be read:" << error;
        out.error = error;
        return out;
    }
    out.password = plain;
    return out;
}

bool WriteRememberedLogin(const SetIni &ini, const Cipher &cipher, const QString &user,
                          const QString &password)
{
    QString error;
    const QString stored = cipher.EnCrypt(password, &error);
    if (!error.isEmpty() || (stored.isEmpty() && !password.isEmpty())) {
        qCWarning(lcLogin) << "the password to remember could not be enciphered";
        return false;
    }
    if (!ini.write(QStringLiteral("LOGIN"), QStringLiteral("USER"), user)
        || !ini.write(QStringLiteral("LOGIN"), QStringLiteral("PWD"), RotatePwdForStore(stored))) {
        qCWarning(lcLogin) << "cannot write the remembered login to" << ini.path();
        return false;
    }
    return true;
}

} // namespace hs
