#pragma once

#include <QString>

namespace hs {

class Cipher;
class SetIni;

// The user name and password the login window remembers in db/set.ini
// (LOGIN/USER and LOGIN/PWD). The password is kept as its cipher text with the
// first four characters moved to the end.
struct RememberedLogin
{
    QString user;
    QString password; // plain; empty when none is remembered
    QString error;    // the cipher's text when the stored password cannot be read
};

RememberedLogin ReadRememberedLogin(const SetIni &ini, const Cipher &cipher);

// Writes both keys; false when the password could not be enciphered (nothing
// is written then) or the file could not be written.
[[nodiscard]] bool WriteRememberedLogin(const SetIni &ini, const Cipher &cipher,
                                        const QString &user, const QString &password);

} // namespace hs
