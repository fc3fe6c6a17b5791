#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace hs::ed25519 {

// Keys and signatures of update releases (Ed25519 through OpenSSL).

struct KeyPair
{
    QByteArray privatePem; // PKCS#8 PEM; stays with the publisher
    QByteArray publicPem; // SubjectPublicKeyInfo PEM
    QByteArray publicRaw; // the 32 raw bytes
};

std::optional<KeyPair> generate(QString *error = nullptr);

// The 32 raw bytes of a public key given as PEM or as base64 of the raw bytes.
std::optional<QByteArray> publicKeyFromText(const QByteArray &text);
// The 32 raw bytes of the public key file keygen writes (one PEM block
// "PUBLIC KEY" of an Ed25519 key, nothing else). Base64 of 32 bytes is not
// taken: it cannot be told apart from the private seed.
std::optional<QByteArray> publicKeyFromPem(const QByteArray &text);

// Raw 64-byte signature of message with a PEM private key.
std::optional<QByteArray> sign(
    const QByteArray &privatePem, const QByteArray &message, QString *error = nullptr);

bool verify(const QByteArray &publicRaw, const QByteArray &message, const QByteArray &signature);

// Signature files hold base64 of the 64 bytes and a newline.
QByteArray encodeSignature(const QByteArray &signature);
std::optional<QByteArray> decodeSignature(const QByteArray &fileBytes);

} // namespace hs::ed25519
