#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace hs {

// The cipher of stored values: AES-256-ECB over the GBK bytes of a text, the
// key text zero-filled to 32 bytes, the last block zero-filled, upper-case hex.
// Equal plain texts give equal cipher texts, so stored values compare in
// cipher form.
class Cipher
{
public:
    explicit Cipher(const QString &keyText);
    ~Cipher();
    Cipher(const Cipher &other);
    Cipher &operator=(const Cipher &other);

    // An empty plain text gives an empty cipher text. When the crypto library
    // fails, the result is empty and *error says so ("加密失败"): a caller
    // never stores an empty cipher text for a non-empty value.
    QString EnCrypt(const QString &plain, QString *error = nullptr) const;

    // The text of a failed encryption.
    static QString encryptFailedText();
    // Makes every later encryption fail, as a broken crypto library would;
    // for tests of the callers' failure paths only.
    static void SimulateEngineFailure(bool fail);

    // Malformed cipher text gives an empty result and, in *error, one of
    // "Error Length %d: not a Hex String", "Error: not a Hex PChar: %c",
    // "Invalid Buffer Size for Decryption". The result is cut at the first
    // zero character.
    QString DeCrypt(const QString &cipherHex, QString *error = nullptr) const;

    // Raw forms on GBK bytes, for callers that already hold bytes.
    QByteArray encryptBytes(const QByteArray &plain) const;
    // Deciphers whole 16-byte blocks; false (and nothing written) when the
    // length is not a multiple of 16. Zero fill is left in place.
    bool decryptBytes(const QByteArray &cipher, QByteArray *plain) const;

private:
    // OpenSSL contexts with the key schedule, made once per object; one
    // object may be used from several threads (calls are serialised).
    class Engine;

    QByteArray m_key; // 32 bytes
    std::unique_ptr<Engine> m_engine;
};

} // namespace hs
