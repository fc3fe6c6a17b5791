#pragma once

#include <QList>
#include <QString>

namespace hs {

class TDMServer;

// An account row with its stored password value (a salted hash, or the
// cipher text of rows from older versions).
struct StoredAccount
{
    QString id;
    QString shopId;
    QString shopName;
    QString name;
    QString userid;
    QString pwd;
};

// Accounts are read and their passwords changed here only. On the central
// server a clinic's own database login can neither read stored passwords nor
// see other clinics' accounts: there every step goes through the server's
// account functions (tcm.hs_sign_in, hs_change_password, hs_login_taken,
// hs_sign_up); on the embedded database, by plain statements.

// The accounts with this login name the installation may sign in to.
// False when the query failed (the data module has shown its message).
bool ReadAccountsByLogin(TDMServer &db, const QString &login, QList<StoredAccount> *accounts);

// Account `id` of clinic `shopId`, if there is one. False when the query
// failed (message shown).
bool ReadAccount(TDMServer &db, const QString &shopId, const QString &id, QList<StoredAccount> *found);

// Replaces the stored password value of `account` while it still holds
// account.pwd: 1 when changed, 0 when not (changed meanwhile, or no such
// account), -1 when the change failed (message shown).
int ReplaceStoredPassword(TDMServer &db, const StoredAccount &account, const QString &newStored);

// Whether any clinic has an account with this login name; *failed when the
// question could not be asked (message shown).
bool LoginNameTaken(TDMServer &db, const QString &login, bool *failed);

// Whether the installation's database login serves a clinic's desks: false
// for a sign-up login, which may sign a new clinic up and do nothing else (no
// sign-in, no version check). Always true on the embedded database; false
// also when the question failed (*failed; message shown).
bool ServesClinics(TDMServer &db, bool *failed);

} // namespace hs
