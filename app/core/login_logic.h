#pragma once

#include <QString>

namespace hs {

class Cipher;
class TDMServer;

// The four sign-in values every window reads from the main window.
struct SignInValues
{
    QString ShopId;
    QString ShopName;
    QString UserId;
    QString UserName;
};

// Placeholders the login boxes show while the user has not typed anything.
inline constexpr char16_t kUserPlaceholder[] = u"手机号码";
inline constexpr char16_t kPwdPlaceholder[] = u"密码";

// The field checks of a login, in order; the first failure's message, or an
// empty text when the values may be sent to the server.
QString ChkLogin(const QString &userName, const QString &password);

// The remembered password is kept as its cipher text with the first four
// characters moved to the end; restoring moves the last four back.
QString RotatePwdForStore(const QString &cipherHex);
QString RotatePwdForRestore(const QString &stored);

enum class SignInResult {
    Ok,
    NoResult,     // the query failed (its message was shown)
    NotFound,     // no account with this name and password
    Ambiguous,    // several accounts match: none is signed in
    CipherFailed, // the password could not be enciphered
    KeyMismatch,  // no account found, and the installation key does not fit the data
};

// Shown when several accounts match one login name and password.
inline constexpr char16_t kSignInAmbiguous[] = u"该用户名对应多个账号，无法登录，请与管理员联系";

// Looks up the account by user name as typed and the cipher form of the
// password; exactly one row must match.
SignInResult SignIn(TDMServer &db, const Cipher &cipher, const QString &userName,
                    const QString &password, SignInValues *values);

} // namespace hs
