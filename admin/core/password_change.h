#pragma once

#include "admin/core/admin_outcome.h"

namespace hs {

class Cipher;
class TDMServer;

// Changes the signed-in account's password: the new one must pass the
// password rules, the old one must match the account's own stored value,
// and exactly the one row of (userId, shopId) changes, only while it still
// holds the value the old password was checked against.
// The new password typed twice must read the same: a typo would otherwise
// lock the user out. The message, or empty.
QString ChkPwdConfirm(const QString &newPwd, const QString &again);

AdminOutcome ChangePassword(TDMServer &db, const Cipher &cipher, const QString &shopId,
                            const QString &userId, const QString &oldPwd, const QString &newPwd);

} // namespace hs
