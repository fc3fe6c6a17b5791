#pragma once

#include <QString>

namespace hs {

class Cipher;

// Stored passwords: a salted, slow hash that names its method and cost, so
// the cost can grow later without breaking stored rows:
//   "$pbkdf2-sha256$i=<iterations>$<salt, base64>$<derived key, base64>"
// PBKDF2-HMAC-SHA256 over the password's UTF-8 bytes, 16 random salt bytes,
// 32-byte key. The database keeps it sealed,
//   "$pbkdf2-sha256-sealed$i=<iterations>$<salt>$<SHA-256 of the key, base64>",
// so that a copy of the stored values holds no key to sign in with: the
// central server seals what it stores and checks the key a workstation
// derives (PasswordKey); the embedded database does the same here. Rows
// written by older versions hold the cipher text of the password instead;
// they still sign in, once, and are then rewritten.
inline constexpr int kPwdHashIterations = 600000;

// A fresh hash of the password with a new random salt (empty on an
// OpenSSL failure, which callers treat as a failed save).
QString HashPassword(const QString &password, int iterations = kPwdHashIterations);

// Whether a stored value is in a hash form (else it is the old cipher form).
bool IsPasswordHash(const QString &stored);

// The key of a typed password for a stored hash's cost and salt (base64 of
// the 32-byte PBKDF2 key); empty for a cost or salt out of bounds.
QString PasswordKey(const QString &password, int iterations, const QString &saltBase64);

// The sealed form of a workstation's hash; a sealed hash as it is; empty for
// anything else.
QString SealPasswordHash(const QString &hash);

// Cost and salt of a stored hash (false for cipher text or a damaged value).
bool PasswordHashSalt(const QString &stored, int *iterations, QString *saltBase64);

enum class PwdMatch {
    No,
    Hash, // matches a stored hash
    OldCipher, // matches a stored cipher text: rewrite the row as a hash
};

// Compares a typed password with a stored value of either form, the hash in
// constant time. A malformed hash never matches.
PwdMatch CheckPassword(const QString &password, const QString &stored, const Cipher &cipher);

// The rules for a password being set (staff page, password dialog, sign-up):
// the first failure's message, or empty. Older, shorter passwords still sign in.
inline constexpr int kMinPasswordLength = 6;
QString ChkNewPassword(const QString &password);

} // namespace hs
