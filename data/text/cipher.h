#pragma once

#include <QByteArray>
#include <QString>

namespace hs {

// The cipher of stored values: AES-256-ECB over the GBK bytes of a text, the
// key text zero-filled to 32 bytes, the last block zero-filled, upper-case hex.
// Equal plain texts give equal cipher texts, so stored values compare in
// cipher form.
class Cipher
{
public:
    explicit Cipher(const QString &keyText);

    QString EnCrypt(const QString &plain) const;

    // Malformed cipher text gives an empty result and, in *error, one of
    // "Error Length %d: not a Hex String", "Error: not a Hex PChar: %c",
    // "Invalid Buffer Size for Decryption". The result is cut at the first
    // zero character.
    QString DeCrypt(const QString &cipherHex, QString *error = nullptr) const;

    // Raw forms on GBK bytes, for callers that already hold bytes.
    QByteArray encryptBytes(const QByteArray &plain) const;

private:
    QByteArray m_key; // 32 bytes
};

} // namespace hs
