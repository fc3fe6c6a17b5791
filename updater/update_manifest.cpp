/*
 * Turns a release manifest into JSON and back, with all the checking on the way in. parse stops at
 * the first rule a document breaks and returns no manifest at all, so a caller never holds a
 * half-checked one. toJson checks nothing and writes the fields as they stand.
 */
#include "updater/update_manifest.h"

#include "updater/update_layout.h"
#include "updater/version_order.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace hs {

namespace {

bool isLowerHex(const QByteArray &text)
{
    // An empty text passes, so the caller has to check the length as well.
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::optional<UpdateManifest> fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

// JSON numbers are doubles: whole values up to 2^53 are exact.
std::optional<qint64> wholeBytes(const QJsonValue &value, qint64 min, qint64 max)
{
    // A missing or non-numeric value becomes -1 and is refused. The range is tested before the
    // cast, because converting a double that does not fit qint64 is undefined. A fraction fails
    // the last test: 10.5 becomes 10, which differs from 10.5.
    const double bytes = value.toDouble(-1);
    if (!value.isDouble() || bytes < double(min) || bytes > double(max)
        || bytes != double(qint64(bytes)))
        return std::nullopt;
    return qint64(bytes);
}

QList<QByteArray> installedEntries()
{
    return { UpdateLayout::programName().toUtf8(), UpdateLayout::databaseEntry().toUtf8() };
}

} // namespace

qint64 UpdateManifest::unpackedSize() const
{
    // The sum cannot overflow for a parsed manifest: it has two entries of at most 4 GiB each.
    qint64 total = 0;
    for (const qint64 bytes : entries)
        total += bytes;
    return total;
}

QByteArray UpdateManifest::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("file"), file);
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("size"), size);
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256));
    QJsonObject sizes;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        sizes.insert(QString::fromUtf8(it.key()), it.value());
    o.insert(QStringLiteral("entries"), sizes);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<UpdateManifest> UpdateManifest::parse(const QByteArray &json, QString *error)
{
    // Tested before parsing, so the JSON parser never works on more than 64 KiB.
    if (json.size() > kMaxManifestSize)
        return fail(error, QStringLiteral("manifest too large"));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return fail(error, QStringLiteral("manifest is not a JSON object"));
    const QJsonObject o = doc.object();
    UpdateManifest m;
    m.file = o.value(QStringLiteral("file")).toString();
    m.version = o.value(QStringLiteral("version")).toString();
    m.sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
    // A missing or non-string name reads as an empty string and is refused here too.
    if (m.file != QLatin1String("renova.zip"))
        return fail(error, QStringLiteral("manifest names another file"));
    if (!isVersionText(m.version))
        return fail(error, QStringLiteral("manifest version is not a dotted number"));
    const auto size = wholeBytes(o.value(QStringLiteral("size")), 1, kMaxArchiveSize);
    if (!size)
        return fail(error, QStringLiteral("manifest size out of range"));
    m.size = *size;
    if (m.sha256.size() != 64 || !isLowerHex(m.sha256))
        return fail(error, QStringLiteral("manifest digest is not SHA-256 hex"));

    const QJsonValue entries = o.value(QStringLiteral("entries"));
    if (!entries.isObject())
        return fail(error, QStringLiteral("manifest states no entry sizes"));
    const QJsonObject sizes = entries.toObject();
    // The equal count and the lookup of each name below together allow exactly the installed
    // entries. A manifest with "hengsu" and "other" passes the count but fails when "db/loc.db" is
    // looked up.
    if (sizes.size() != installedEntries().size())
        return fail(error, QStringLiteral("manifest states other entries"));
    for (const QByteArray &name : installedEntries()) {
        const auto bytes = wholeBytes(sizes.value(QString::fromUtf8(name)), 0, kMaxUnpackedSize);
        if (!bytes)
            return fail(error,
                QStringLiteral("manifest size of '%1' missing or out of range")
                    .arg(QString::fromUtf8(name)));
        m.entries.insert(name, *bytes);
    }
    // The limit on each entry does not bound the sum: 3 GiB and 2 GiB both pass above, but their 5
    // GiB are refused here.
    if (m.unpackedSize() > kMaxUnpackedSize)
        return fail(error, QStringLiteral("manifest entries unpack to too much"));
    return m;
}

} // namespace hs
