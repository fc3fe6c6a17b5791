#include "data/text/password_hash.h"

#include "data/text/cipher.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace hs {

namespace {

const QString kMarker = QStringLiteral("$pbkdf2-sha256$");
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

} // namespace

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
    return stored.startsWith(kMarker);
}

PwdMatch CheckPassword(const QString &password, const QString &stored, const Cipher &cipher)
{
    if (stored.isEmpty())
        return PwdMatch::No;
    if (!IsPasswordHash(stored))
        return cipher.EnCrypt(password) == stored ? PwdMatch::OldCipher : PwdMatch::No;
    const QStringList parts = stored.mid(kMarker.size()).split(u'$');
    if (parts.size() != 3 || !parts[0].startsWith(QLatin1String("i=")))
        return PwdMatch::No;
    bool ok = false;
    const int iterations = parts[0].mid(2).toInt(&ok);
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations)
        return PwdMatch::No;
    const QByteArray salt = fromBase64(parts[1]);
    const QByteArray expected = fromBase64(parts[2]);
    if (salt.isEmpty() || expected.size() != kKeyBytes)
        return PwdMatch::No;
    const QByteArray key = derive(password, salt, iterations);
    if (key.size() != kKeyBytes)
        return PwdMatch::No;
    return CRYPTO_memcmp(key.constData(), expected.constData(), kKeyBytes) == 0 ? PwdMatch::Hash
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
