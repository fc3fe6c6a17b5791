#pragma once

#include "data/db/sql_statement.h"

#include <QString>

namespace hs {

class Cipher;
class TDMServer;

// An account as sign-in hands it out (never its stored password).
struct StoredAccount
{
    QString id;
    QString shopId;
    QString shopName;
    QString name;
    QString userid;
};

// Accounts are checked and their passwords written here only. On the
// central server the server checks passwords: the workstation derives the
// key of the typed password with the salt and cost the server names
// (tcm.hs_sign_in_method) and hands it to tcm.hs_sign_in /
// hs_change_password, which compare, count failures and return the account
// only on success; no stored value leaves the server, and a clinic's own
// database login reaches only its own clinic's accounts. The embedded
// database does the same here, by plain statements. Both: after
// kMaxPasswordFailures wrong passwords in a row an account takes no sign-in
// for kPasswordLockSeconds (each further failure starts them again); a right
// password ends the count.
inline constexpr int kMaxPasswordFailures = 5;
inline constexpr int kPasswordLockSeconds = 300;

enum class PasswordCheck {
    Ok,
    Wrong, // no account with this name, or another password
    Locked, // too many wrong passwords: try again after waitSeconds
    Ambiguous, // several accounts of an older database match: none is signed in
    Failed, // the question failed (the data module has shown its message)
};

struct SignInCheck
{
    PasswordCheck outcome = PasswordCheck::Failed;
    StoredAccount account; // on Ok
    int waitSeconds = 0; // on Locked
    bool oldForm = false; // on Ok: stored as cipher text of an older version
};

// Checks a typed password for this login name.
SignInCheck CheckSignIn(TDMServer &db, const Cipher &cipher, const QString &login,
    const QString &password);

struct PasswordChangeCheck
{
    PasswordCheck outcome = PasswordCheck::Failed;
    int waitSeconds = 0;
};

// Stores `newHash` (HashPassword) for account `id` of clinic `shopId` when
// `oldPassword` is its password (checked and counted like a sign-in).
PasswordChangeCheck ChangeStoredPassword(TDMServer &db, const Cipher &cipher,
    const QString &shopId, const QString &id, const QString &oldPassword, const QString &newHash);

// The statement that stores `hash` (HashPassword) as the password of the
// account with this login name in clinic `shopId` (the staff page's new
// account or changed password), for a statement list: it fails, and with it
// the list, when there is no such account or the value is no hash.
SqlStatement StorePasswordStatement(const TDMServer &db, const QString &shopId,
    const QString &login, const QString &hash);

// A message of the sign-in and password windows: too many wrong passwords.
QString PasswordLockedText(int waitSeconds);

// Whether any clinic has an account with this login name; *failed when the
// question could not be asked (message shown).
bool LoginNameTaken(TDMServer &db, const QString &login, bool *failed);

// Whether the installation's database login serves a clinic's desks: false
// for a sign-up login, which may sign a new clinic up and do nothing else (no
// sign-in, no version check). Always true on the embedded database; false
// also when the question failed (*failed; message shown).
bool ServesClinics(TDMServer &db, bool *failed);

} // namespace hs
