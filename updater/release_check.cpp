#include "updater/release_check.h"

#include "updater/ed25519.h"
#include "updater/update_messages.h"
#include "updater/version_order.h"

namespace hs {

namespace {

ReleaseCheck refuse(ReleaseCheck::Verdict verdict, const QString &detail)
{
    ReleaseCheck r;
    r.verdict = verdict;
    r.detail = detail;
    return r;
}

} // namespace

QString ReleaseCheck::message() const
{
    switch (verdict) {
    case Verdict::Accepted:
        return {};
    case Verdict::NoPublicKey:
        return renova::noPublicKey();
    case Verdict::BadSignature:
    case Verdict::BadManifest:
        return renova::verifyFailed();
    case Verdict::OtherVersion:
        return renova::otherVersion();
    case Verdict::OlderVersion:
        return renova::olderVersion();
    }
    return renova::verifyFailed();
}

ReleaseCheck ReleaseCheck::run(const QByteArray &manifestBytes, const QByteArray &signatureFile,
    const QString &publicKey, const QString &acceptedVersion, const QString &installedVersion)
{
    const auto key = ed25519::publicKeyFromText(publicKey.toLatin1());
    if (!key)
        return refuse(Verdict::NoPublicKey, QStringLiteral("no usable update public key"));
    const auto signature = ed25519::decodeSignature(signatureFile);
    if (!signature)
        return refuse(Verdict::BadSignature, QStringLiteral("signature missing or malformed"));
    if (!ed25519::verify(*key, manifestBytes, *signature))
        return refuse(Verdict::BadSignature, QStringLiteral("signature does not verify"));

    QString error;
    const auto manifest = UpdateManifest::parse(manifestBytes, &error);
    if (!manifest)
        return refuse(Verdict::BadManifest, error);

    const QString accepted = acceptedVersion.trimmed();
    if (!accepted.isEmpty() && compareVersions(manifest->version, accepted) != 0) {
        return refuse(Verdict::OtherVersion,
            QStringLiteral("release %1, accepted %2").arg(manifest->version, accepted));
    }
    const QString installed = installedVersion.trimmed();
    if (!installed.isEmpty()) {
        const auto order = compareVersions(manifest->version, installed);
        // An installed version we cannot read gives no floor to hold to.
        if (order && *order < 0) {
            return refuse(Verdict::OlderVersion,
                QStringLiteral("release %1, installed %2").arg(manifest->version, installed));
        }
    }
    ReleaseCheck r;
    r.verdict = Verdict::Accepted;
    r.manifest = manifest;
    return r;
}

} // namespace hs
