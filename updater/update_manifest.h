#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace hs {

// What the publisher states about one release archive: its version, byte size
// and SHA-256 (which also names the build: two builds of one version differ
// in it), and the size each installed entry unpacks to. Published as
// renova.json beside renova.zip and signed (renova.json.sig), so the archive
// can be checked before it is opened and unpacking stops at the stated sizes.
struct UpdateManifest
{
    static constexpr qint64 kMaxArchiveSize = qint64(4) << 30;
    static constexpr qint64 kMaxManifestSize = 64 * 1024;
    // Everything the entries unpack to, together.
    static constexpr qint64 kMaxUnpackedSize = qint64(4) << 30;

    QString file = QStringLiteral("renova.zip");
    QString version;
    qint64 size = 0;
    QByteArray sha256; // lower-case hex, 64 characters
    QMap<QByteArray, qint64> entries; // "hengsu", "db/loc.db" -> unpacked bytes

    qint64 unpackedSize() const;

    QByteArray toJson() const;
    // A manifest without the entry sizes (written before they were stated) is
    // refused: its archive could unpack to anything.
    static std::optional<UpdateManifest> parse(const QByteArray &json, QString *error = nullptr);
};

} // namespace hs
