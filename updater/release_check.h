#pragma once

#include "updater/update_manifest.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace hs {

// Decides from the signed manifest alone whether a release may be fetched and
// installed: the signature must verify with the installation's public key, the
// version must be the one the main program accepted (when it recorded one) and
// must not be older than the installed one, so an old signed release cannot be
// replayed.
struct ReleaseCheck
{
    enum class Verdict {
        Accepted,
        NoPublicKey, // the installation has no usable update key
        BadSignature, // missing, malformed or not made with the key
        BadManifest, // signed, but not a manifest this updater understands
        OtherVersion, // not the version the main program accepted
        OlderVersion, // older than the installed version
    };

    Verdict verdict = Verdict::BadSignature;
    std::optional<UpdateManifest> manifest;
    QString detail;

    bool accepted() const { return verdict == Verdict::Accepted; }
    QString message() const; // the text the updater shows; empty when accepted

    static ReleaseCheck run(const QByteArray &manifestBytes, const QByteArray &signatureFile,
        const QString &publicKey, const QString &acceptedVersion, const QString &installedVersion);
};

} // namespace hs
