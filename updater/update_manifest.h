#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace hs {

// What the publisher states about one release archive: its version, byte size
// and SHA-256. Published as renova.json beside renova.zip and signed
// (renova.json.sig), so the archive can be checked before it is opened.
struct UpdateManifest
{
    static constexpr qint64 kMaxArchiveSize = qint64(4) << 30;
    static constexpr qint64 kMaxManifestSize = 64 * 1024;

    QString file = QStringLiteral("renova.zip");
    QString version;
    qint64 size = 0;
    QByteArray sha256; // lower-case hex, 64 characters

    QByteArray toJson() const;
    static std::optional<UpdateManifest> parse(const QByteArray &json, QString *error = nullptr);
};

} // namespace hs
