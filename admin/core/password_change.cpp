#include "admin/core/password_change.h"

#include "admin/core/admin_log.h"
#include "admin/core/admin_sql.h"
#include "data/db/dmserver.h"
#include "data/db/sql_dialect.h"
#include "data/text/password_hash.h"

#include <QSqlQuery>

namespace hs {

AdminOutcome ChangePassword(TDMServer &db, const Cipher &cipher, const QString &shopId,
                            const QString &userId, const QString &oldPwd, const QString &newPwd)
{
    if (const QString why = ChkNewPassword(newPwd); !why.isEmpty())
        return AdminOutcome::refused(why);
    const QString failed = QStringLiteral("保存失败");

    SqlStatement read(QStringLiteral(
        "SELECT pwd FROM tcm.[user] WHERE id = :id AND shopId = :shopId"));
    read.bind(QStringLiteral(":id"), idValue(userId)).bind(QStringLiteral(":shopId"), idValue(shopId));
    QSqlQuery *q = db.GetDB(read, true);
    if (!q)
        return AdminOutcome::refused(failed);
    if (!q->next()) {
        qCWarning(lcAdmin) << "password change: no account" << userId << "in clinic" << shopId;
        return AdminOutcome::refused(failed);
    }
    const QString stored = q->value(0).toString();
    q->finish();
    if (CheckPassword(oldPwd, stored, cipher) == PwdMatch::No)
        return AdminOutcome::refused(QStringLiteral("旧密码不相符"));

    const QString hash = HashPassword(newPwd);
    if (hash.isEmpty()) {
        qCWarning(lcAdmin) << "password change: the hash could not be made";
        return AdminOutcome::refused(failed);
    }
    SqlStatement update(QStringLiteral("UPDATE tcm.[user] SET pwd = :hash "
                                       "WHERE id = :id AND shopId = :shopId AND pwd = :old "
                                       "RETURNING id"));
    update.bind(QStringLiteral(":hash"), hash)
        .bind(QStringLiteral(":id"), idValue(userId))
        .bind(QStringLiteral(":shopId"), idValue(shopId))
        .bind(QStringLiteral(":old"), stored);
    const int changed = ExecCounted(db, update);
    if (changed != 1) {
        qCWarning(lcAdmin) << "password change of account" << userId << "changed" << changed
                           << "rows instead of one";
        return AdminOutcome::refused(failed);
    }
    return AdminOutcome::done(QStringLiteral("保存成功"));
}

} // namespace hs
