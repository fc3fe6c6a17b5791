/*
 * Judges a release in stages and stops at the first failure: public key, signature, manifest
 * syntax, the version the user accepted, then the installed release as a floor. The signature is
 * verified over the raw bytes before they are parsed, so no unsigned content reaches the manifest
 * parser. The floor stage can also be called alone, for a caller whose installed release may have
 * changed since the full check. Each result pairs a verdict, which selects the user's message,
 * with a technical detail.
 */
#include "updater/release_check.h"

#include "updater/ed25519.h"
#include "updater/update_messages.h"
#include "updater/version_order.h"

namespace hs {

namespace {

// Leaves the manifest unset, so only an accepted result carries one.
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
    case Verdict::SameVersion:
        return renova::sameVersion();
    }
    return renova::verifyFailed();
}

ReleaseCheck ReleaseCheck::run(const QByteArray &manifestBytes, const QByteArray &signatureFile,
    const QString &publicKey, const QString &acceptedVersion, const InstalledRelease &installed)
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
    // An empty accepted version skips this test. Versions that cannot be compared give an empty
    // optional, which is unequal to 0 and therefore refused.
    if (!accepted.isEmpty() && compareVersions(manifest->version, accepted) != 0) {
        return refuse(Verdict::OtherVersion,
            QStringLiteral("release %1, accepted %2").arg(manifest->version, accepted));
    }
    return againstFloor(*manifest, installed);
}

ReleaseCheck ReleaseCheck::againstFloor(
    const UpdateManifest &manifest, const InstalledRelease &installed)
{
    // With nothing installed there is no floor, and any version passes.
    if (!installed.isEmpty()) {
        // With 2.1 installed, 2.0 is refused and 2.2 passes whatever its build; 2.1 passes only if
        // its archive digest equals the recorded build. An unknown build cannot prove that match,
        // so it is refused.
        const auto order = compareVersions(manifest.version, installed.version);
        if (!order) {
            return refuse(Verdict::OlderVersion,
                QStringLiteral("installed version '%1' is not a version").arg(installed.version));
        }
        if (*order < 0) {
            return refuse(Verdict::OlderVersion,
                QStringLiteral("release %1, installed %2")
                    .arg(manifest.version, installed.version));
        }
        // The same version only as the same build: a repair of what is installed.
        if (*order == 0 && (installed.build.isEmpty() || installed.build != manifest.sha256)) {
            // The 12-character prefixes only shorten the detail; the comparison above uses whole
            // digests.
            return refuse(Verdict::SameVersion,
                QStringLiteral("release %1 build %2, installed build %3")
                    .arg(manifest.version, QString::fromLatin1(manifest.sha256.left(12)),
                        installed.build.isEmpty() ? QStringLiteral("unknown")
                                                  : QString::fromLatin1(installed.build.left(12))));
        }
    }
    ReleaseCheck r;
    r.verdict = Verdict::Accepted;
    r.manifest = manifest;
    return r;
}

} // namespace hs
