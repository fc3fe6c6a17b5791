#include "updater/update_manifest.h"

#include "updater/version_order.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace hs {

namespace {

bool isLowerHex(const QByteArray &text)
{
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

} // namespace

QByteArray UpdateManifest::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("file"), file);
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("size"), size);
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<UpdateManifest> UpdateManifest::parse(const QByteArray &json, QString *error)
{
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
    const QJsonValue size = o.value(QStringLiteral("size"));
    m.sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
    if (m.file != QLatin1String("renova.zip"))
        return fail(error, QStringLiteral("manifest names another file"));
    if (!isVersionText(m.version))
        return fail(error, QStringLiteral("manifest version is not a dotted number"));
    // JSON numbers are doubles: whole values up to 2^53 are exact.
    const double bytes = size.toDouble(-1);
    if (!size.isDouble() || bytes < 1 || bytes > double(kMaxArchiveSize)
        || bytes != double(qint64(bytes)))
        return fail(error, QStringLiteral("manifest size out of range"));
    m.size = qint64(bytes);
    if (m.sha256.size() != 64 || !isLowerHex(m.sha256))
        return fail(error, QStringLiteral("manifest digest is not SHA-256 hex"));
    return m;
}

} // namespace hs
