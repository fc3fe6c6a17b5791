#include "data/text/password_hash.h"

#include "data/text/cipher.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace hs {

namespace {

const QString kMarker = QStringLiteral("$pbkdf2-sha256$");
const QString kSealedMarker = QStringLiteral("$pbkdf2-sha256-sealed$");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// Bounds a stored cost may have, so a damaged row cannot stall a sign-in.
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray pwd = password.toUtf8();
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(pwd.constData(), int(pwd.size()),
        reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
        EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char *>(key.data()));
    return ok == 1 ? key : QByteArray();
}

QByteArray fromBase64(const QString &text)
{
    const auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return r ? *r : QByteArray();
}

struct HashParts
{
    bool sealed = false;
    int iterations = 0;
    QByteArray salt;
    QByteArray value; // the key, or its SHA-256 when sealed
};

bool splitHash(const QString &stored, HashParts *out)
{
    const bool sealed = stored.startsWith(kSealedMarker);
    if (!sealed && !stored.startsWith(kMarker))
        return false;
    const QStringList parts = stored.mid((sealed ? kSealedMarker : kMarker).size()).split(u'$');
    if (parts.size() != 3 || !parts[0].startsWith(QLatin1String("i=")))
        return false;
    bool ok = false;
    out->iterations = parts[0].mid(2).toInt(&ok);
    if (!ok || out->iterations < kMinIterations || out->iterations > kMaxIterations)
        return false;
    out->sealed = sealed;
    out->salt = fromBase64(parts[1]);
    out->value = fromBase64(parts[2]);
    return !out->salt.isEmpty() && out->value.size() == kKeyBytes;
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

QString PasswordKey(const QString &password, int iterations, const QString &saltBase64)
{
    const QByteArray salt = fromBase64(saltBase64);
    if (salt.isEmpty() || iterations < kMinIterations || iterations > kMaxIterations)
        return {};
    const QByteArray key = derive(password, salt, iterations);
    return key.size() == kKeyBytes ? QString::fromLatin1(key.toBase64()) : QString();
}

QString SealPasswordHash(const QString &hash)
{
    HashParts parts;
    if (!splitHash(hash, &parts))
        return {};
    if (parts.sealed)
        return hash;
    return kSealedMarker + QStringLiteral("i=%1$").arg(parts.iterations)
        + QString::fromLatin1(parts.salt.toBase64()) + u'$'
        + QString::fromLatin1(sha256(parts.value).toBase64());
}

bool PasswordHashSalt(const QString &stored, int *iterations, QString *saltBase64)
{
    HashParts parts;
    if (!splitHash(stored, &parts))
        return false;
    *iterations = parts.iterations;
    *saltBase64 = QString::fromLatin1(parts.salt.toBase64());
    return true;
}

QString HashPassword(const QString &password, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        return {};
    const QByteArray key = derive(password, salt, iterations);
    if (key.isEmpty())
        return {};
    return kMarker + QStringLiteral("i=%1$").arg(iterations)
        + QString::fromLatin1(salt.toBase64()) + u'$' + QString::fromLatin1(key.toBase64());
}

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(kMarker) || stored.startsWith(kSealedMarker);
}

PwdMatch CheckPassword(const QString &password, const QString &stored, const Cipher &cipher)
{
    if (stored.isEmpty())
        return PwdMatch::No;
    if (!IsPasswordHash(stored))
        return cipher.EnCrypt(password) == stored ? PwdMatch::OldCipher : PwdMatch::No;
    HashParts parts;
    if (!splitHash(stored, &parts))
        return PwdMatch::No;
    QByteArray key = derive(password, parts.salt, parts.iterations);
    if (key.size() != kKeyBytes)
        return PwdMatch::No;
    if (parts.sealed)
        key = sha256(key);
    return CRYPTO_memcmp(key.constData(), parts.value.constData(), kKeyBytes) == 0 ? PwdMatch::Hash
                                                                                  : PwdMatch::No;
}

QString ChkNewPassword(const QString &password)
{
    if (password.trimmed().isEmpty())
        return QStringLiteral("密码长度不能小于6位");
    if (password != password.trimmed())
        return QStringLiteral("密码前后不能有空格");
    if (password.size() < kMinPasswordLength)
        return QStringLiteral("密码长度不能小于6位");
    return {};
}

} // namespace hs
