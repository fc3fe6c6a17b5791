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

    const QString hash = HashPassword(newPwd);
    if (hash.isEmpty()) {
        qCWarning(lcAdmin) << "password change: the hash could not be made";
        return AdminOutcome::refused(failed);
    }
    // The old password is checked (and a wrong one counted) where it is stored.
    const PasswordChangeCheck changed = ChangeStoredPassword(db, cipher, shopId, userId, oldPwd, hash);
    switch (changed.outcome) {
    case PasswordCheck::Ok:
        break;
    case PasswordCheck::Wrong:
        return AdminOutcome::refused(QStringLiteral("旧密码不相符"));
    case PasswordCheck::Locked:
        return AdminOutcome::refused(PasswordLockedText(changed.waitSeconds));
    case PasswordCheck::Ambiguous:
    case PasswordCheck::Failed:
        qCWarning(lcAdmin) << "password change of account" << userId << "in clinic" << shopId
                           << "failed";
        return AdminOutcome::refused(failed);
    }
    return AdminOutcome::done(QStringLiteral("保存成功"));
}

} // namespace hs
