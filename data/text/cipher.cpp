#include "data/text/cipher.h"

#include "data/log/log_categories.h"

#include "data/text/gbk.h"

#include <openssl/evp.h>

#include <cstring>
#include <atomic>
#include <mutex>

namespace hs {

namespace {

constexpr int kBlock = 16;
constexpr int kKeyBytes = 32;

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

QString hexUpper(const QByteArray &bytes)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString out(bytes.size() * 2, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (const char b : bytes) {
        const auto v = static_cast<unsigned char>(b);
        *dst++ = digits[v >> 4];
        *dst++ = digits[v & 0x0F];
    }
    return out;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

namespace {
std::atomic<bool> g_simulateFailure{false};
} // namespace

class Cipher::Engine
{
public:
    explicit Engine(const QByteArray &key)
        : m_enc(EVP_CIPHER_CTX_new())
        , m_dec(EVP_CIPHER_CTX_new())
    {
        const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
        m_ok = m_enc && m_dec
            && EVP_EncryptInit_ex(m_enc, EVP_aes_256_ecb(), nullptr, k, nullptr) == 1
            && EVP_DecryptInit_ex(m_dec, EVP_aes_256_ecb(), nullptr, k, nullptr) == 1
            && EVP_CIPHER_CTX_set_padding(m_enc, 0) == 1
            && EVP_CIPHER_CTX_set_padding(m_dec, 0) == 1;
    }
    ~Engine()
    {
        EVP_CIPHER_CTX_free(m_enc);
        EVP_CIPHER_CTX_free(m_dec);
    }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Ciphers whole blocks in place. ECB without padding keeps no state
    // between calls, so the initialised contexts are simply reused.
    bool run(bool encrypt, QByteArray &data)
    {
        if (!m_ok || g_simulateFailure.load())
            return false;
        auto *p = reinterpret_cast<unsigned char *>(data.data());
        int outLen = 0;
        const std::lock_guard lock(m_mutex);
        const int ok = encrypt
            ? EVP_EncryptUpdate(m_enc, p, &outLen, p, static_cast<int>(data.size()))
            : EVP_DecryptUpdate(m_dec, p, &outLen, p, static_cast<int>(data.size()));
        return ok == 1 && outLen == data.size();
    }

private:
    EVP_CIPHER_CTX *m_enc;
    EVP_CIPHER_CTX *m_dec;
    bool m_ok = false;
    std::mutex m_mutex;
};

Cipher::Cipher(const QString &keyText)
    : m_key(toGbk(keyText).left(kKeyBytes))
{
    // The key text is 23 characters; its bytes are zero-filled to 32.
    m_key.append(kKeyBytes - m_key.size(), '\0');
    m_engine = std::make_unique<Engine>(m_key);
}

Cipher::~Cipher() = default;

Cipher::Cipher(const Cipher &other)
    : m_key(other.m_key)
    , m_engine(std::make_unique<Engine>(m_key))
{
}

Cipher &Cipher::operator=(const Cipher &other)
{
    if (this != &other) {
        m_key = other.m_key;
        m_engine = std::make_unique<Engine>(m_key);
    }
    return *this;
}

QByteArray Cipher::encryptBytes(const QByteArray &plain) const
{
    if (plain.isEmpty())
        return {};
    // Zero-fill the last block; no block is added when the length is already
    // a multiple of 16, so equal texts give equal cipher texts.
    const qsizetype padded = (plain.size() + kBlock - 1) / kBlock * kBlock;
    QByteArray data(padded, '\0');
    std::memcpy(data.data(), plain.constData(), static_cast<size_t>(plain.size()));
    if (!m_engine->run(true, data))
        return {};
    return data;
}

bool Cipher::decryptBytes(const QByteArray &cipher, QByteArray *plain) const
{
    if (cipher.size() % kBlock != 0)
        return false;
    QByteArray data = cipher;
    if (!data.isEmpty() && !m_engine->run(false, data))
        return false;
    *plain = std::move(data);
    return true;
}

QString Cipher::EnCrypt(const QString &plain, QString *error) const
{
    setError(error, QString());
    if (plain.isEmpty())
        return {};
    QString out = hexUpper(encryptBytes(toGbk(plain)));
    if (out.isEmpty()) {
        qCWarning(lcData) << "encryption failed in the crypto library";
        setError(error, encryptFailedText());
    }
    return out;
}

QString Cipher::encryptFailedText()
{
    return QStringLiteral("加密失败");
}

void Cipher::SimulateEngineFailure(bool fail)
{
    g_simulateFailure.store(fail);
}

QString Cipher::DeCrypt(const QString &cipherHex, QString *error) const
{
    setError(error, QString());
    const qsizetype len = cipherHex.size();
    if (len == 0)
        return {};
    if (len % 2 != 0) {
        setError(error, QStringLiteral("Error Length %1: not a Hex String").arg(len));
        return {};
    }

    QByteArray bytes(len / 2, Qt::Uninitialized);
    const char16_t *src = reinterpret_cast<const char16_t *>(cipherHex.constData());
    for (qsizetype i = 0; i < len; i += 2) {
        const int hi = hexValue(src[i]);
        const int lo = hexValue(src[i + 1]);
        if (hi < 0 || lo < 0) {
            const qsizetype bad = hi < 0 ? i : i + 1;
            // A character outside the BMP is shown whole, not as half a pair.
            const qsizetype n = cipherHex.at(bad).isHighSurrogate() && bad + 1 < len ? 2 : 1;
            setError(
                error, QStringLiteral("Error: not a Hex PChar: %1").arg(cipherHex.mid(bad, n)));
            return {};
        }
        bytes[i / 2] = static_cast<char>(hi << 4 | lo);
    }

    if (bytes.size() % kBlock != 0) {
        setError(error, QStringLiteral("Invalid Buffer Size for Decryption"));
        return {};
    }
    if (!m_engine->run(false, bytes)) {
        qCWarning(lcData) << "decryption failed in the crypto library";
        setError(error, QStringLiteral("解密失败"));
        return {};
    }

    // Plain text ends at its first zero character; the rest is block fill.
    // In GBK a zero byte is always the character NUL, so cutting the bytes
    // first is the same and spares decoding the fill.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return fromGbk(bytes);
}

} // namespace hs
