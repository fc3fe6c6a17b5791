#include "updater/ed25519.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace hs::ed25519 {

namespace {

constexpr size_t kPublicSize = 32;
constexpr size_t kSignatureSize = 64;

struct PkeyFree
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct CtxFree
{
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};
struct MdFree
{
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
};
struct BioFree
{
    void operator()(BIO *p) const { BIO_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

QString opensslError(const char *what)
{
    const unsigned long code = ERR_get_error();
    char buf[256] = {};
    if (code != 0)
        ERR_error_string_n(code, buf, sizeof buf);
    ERR_clear_error();
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLatin1(buf));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

Bio memoryBio()
{
    return Bio(BIO_new(BIO_s_mem()));
}

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, n);
}

std::optional<QByteArray> rawPublic(EVP_PKEY *key)
{
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519)
        return std::nullopt;
    QByteArray raw(kPublicSize, '\0');
    size_t len = kPublicSize;
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &len) != 1
        || len != kPublicSize)
        return std::nullopt;
    return raw;
}

} // namespace

std::optional<KeyPair> generate(QString *error)
{
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY *made = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1) {
        setError(error, opensslError("key generation"));
        return std::nullopt;
    }
    Pkey key(made);
    Bio priv = memoryBio();
    Bio pub = memoryBio();
    if (!priv || !pub
        || PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
            != 1
        || PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1) {
        setError(error, opensslError("key encoding"));
        return std::nullopt;
    }
    KeyPair pair;
    pair.privatePem = bioBytes(priv.get());
    pair.publicPem = bioBytes(pub.get());
    const auto raw = rawPublic(key.get());
    if (!raw) {
        setError(error, opensslError("public key"));
        return std::nullopt;
    }
    pair.publicRaw = *raw;
    return pair;
}

std::optional<QByteArray> publicKeyFromText(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.startsWith("-----BEGIN")) {
        Bio bio(BIO_new_mem_buf(t.constData(), int(t.size())));
        Pkey key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        ERR_clear_error();
        if (!key)
            return std::nullopt;
        return rawPublic(key.get());
    }
    const auto decoded = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != qsizetype(kPublicSize))
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QByteArray> publicKeyFromPem(const QByteArray &text)
{
    static const QByteArray begin = QByteArrayLiteral("-----BEGIN PUBLIC KEY-----");
    static const QByteArray end = QByteArrayLiteral("-----END PUBLIC KEY-----");
    const QByteArray t = text.trimmed();
    if (!t.startsWith(begin) || !t.endsWith(end) || t.count("-----BEGIN") != 1)
        return std::nullopt;
    return publicKeyFromText(t);
}

std::optional<QByteArray> sign(
    const QByteArray &privatePem, const QByteArray &message, QString *error)
{
    Bio bio(BIO_new_mem_buf(privatePem.constData(), int(privatePem.size())));
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        setError(error,
            key ? QStringLiteral("not an Ed25519 private key") : opensslError("private key"));
        return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    QByteArray signature(kSignatureSize, '\0');
    size_t len = kSignatureSize;
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(md.get(), reinterpret_cast<unsigned char *>(signature.data()), &len,
               reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
            != 1
        || len != kSignatureSize) {
        setError(error, opensslError("signing"));
        return std::nullopt;
    }
    return signature;
}

bool verify(const QByteArray &publicRaw, const QByteArray &message, const QByteArray &signature)
{
    if (publicRaw.size() != qsizetype(kPublicSize) || signature.size() != qsizetype(kSignatureSize))
        return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
        reinterpret_cast<const unsigned char *>(publicRaw.constData()), kPublicSize));
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    const bool ok = key && md
        && EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(md.get(),
               reinterpret_cast<const unsigned char *>(signature.constData()), kSignatureSize,
               reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
            == 1;
    ERR_clear_error();
    return ok;
}

QByteArray encodeSignature(const QByteArray &signature)
{
    return signature.toBase64() + '\n';
}

std::optional<QByteArray> decodeSignature(const QByteArray &fileBytes)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        fileBytes.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != qsizetype(kSignatureSize))
        return std::nullopt;
    return decoded.decoded;
}

} // namespace hs::ed25519
