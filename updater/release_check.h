#pragma once

#include "updater/installed_release.h"
#include "updater/update_manifest.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace hs {

// Decides from the signed manifest alone whether a release may be fetched and
// installed: the signature must verify with the installation's public key, the
// version must be the one the main program accepted (when it recorded one),
// and the release must be newer than the installed one or be the very build
// installed (a repair), so neither an old signed release nor another build of
// the installed version can be replayed.
struct ReleaseCheck
{
    enum class Verdict {
        Accepted,
        NoPublicKey, // the installation has no usable update key
        BadSignature, // missing, malformed or not made with the key
        BadManifest, // signed, but not a manifest this updater understands
        OtherVersion, // not the version the main program accepted
        OlderVersion, // older than the installed version
        SameVersion, // the installed version, but another (or an unknown) build
    };

    Verdict verdict = Verdict::BadSignature;
    std::optional<UpdateManifest> manifest;
    QString detail;

    bool accepted() const { return verdict == Verdict::Accepted; }
    QString message() const; // the text the updater shows; empty when accepted

    // An empty `installed` holds no floor (the updater always passes one, see
    // InstalledRelease::read).
    static ReleaseCheck run(const QByteArray &manifestBytes, const QByteArray &signatureFile,
        const QString &publicKey, const QString &acceptedVersion,
        const InstalledRelease &installed);

    // The floor alone: a release newer than the installed one, or its very build.
    static ReleaseCheck againstFloor(
        const UpdateManifest &manifest, const InstalledRelease &installed);
};

} // namespace hs
