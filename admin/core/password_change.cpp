#include "admin/core/password_change.h"

#include "admin/core/admin_log.h"
#include "data/db/account_store.h"
#include "data/text/password_hash.h"

namespace hs {

QString ChkPwdConfirm(const QString &newPwd, const QString &again)
{
    return newPwd == again ? QString() : QStringLiteral("两次输入的新密码不一致");
}

AdminOutcome ChangePassword(TDMServer &db, const Cipher &cipher, const QString &shopId,
                            const QString &userId, const QString &oldPwd, const QString &newPwd)
{
    if (const QString why = ChkNewPassword(newPwd); !why.isEmpty())
        return AdminOutcome::refused(why);
    const QString failed = QStringLiteral("保存失败");

    QList<StoredAccount> found;
    if (!ReadAccount(db, shopId, userId, &found))
        return AdminOutcome::refused(failed);
    if (found.isEmpty()) {
        qCWarning(lcAdmin) << "password change: no account" << userId << "in clinic" << shopId;
        return AdminOutcome::refused(failed);
    }
    const StoredAccount &account = found.first();
    if (CheckPassword(oldPwd, account.pwd, cipher) == PwdMatch::No)
        return AdminOutcome::refused(QStringLiteral("旧密码不相符"));

    const QString hash = HashPassword(newPwd);
    if (hash.isEmpty()) {
        qCWarning(lcAdmin) << "password change: the hash could not be made";
        return AdminOutcome::refused(failed);
    }
    const int changed = ReplaceStoredPassword(db, account, hash);
    if (changed != 1) {
        qCWarning(lcAdmin) << "password change of account" << userId << "changed" << changed
                           << "rows instead of one";
        return AdminOutcome::refused(failed);
    }
    return AdminOutcome::done(QStringLiteral("保存成功"));
}

} // namespace hs
