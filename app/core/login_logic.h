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
    int waitSeconds = 0; // SignInResult::Locked: how long the account takes no sign-in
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
    KeyMismatch,  // no account found, and the installation key does not fit the data
    SignUpOnly,   // the installation's database login may only sign clinics up
    Locked,       // too many wrong passwords: the account waits (SignInValues::waitSeconds)
};

// Shown when several accounts match one login name and password.
inline constexpr char16_t kSignInAmbiguous[] = u"该用户名对应多个账号，无法登录，请与管理员联系";

// Shown when the installation's database login serves sign-ups only.
inline constexpr char16_t kSignUpOnly[] = u"本机的数据库账号只能用于中医馆注册，无法登录，请与服务商联系";

// Looks up the account by user name as typed and checks the password
// against its stored hash (or the cipher text of older rows, which is then
// rewritten as a hash); exactly one account must match.
SignInResult SignIn(TDMServer &db, const Cipher &cipher, const QString &userName,
                    const QString &password, SignInValues *values);

} // namespace hs
