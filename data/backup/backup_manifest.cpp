#include "data/backup/backup_manifest.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace hs {

QString installationFingerprint(const QString &keyText)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("hengsu installation fingerprint\n"));
    hash.addData(keyText.toUtf8());
    return QString::fromLatin1(hash.result().toHex().left(16));
}

bool isBackupEntryName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+\\.(db|ini|dump)$"));
    return re.match(name).hasMatch();
}

qint64 BackupManifest::visits() const
{
    static const QRegularExpression visitFile(QStringLiteral("^tcm(_[0-9]{4})?\\.db$"));
    qint64 n = 0;
    for (const BackupEntry &f : files) {
        const bool visitPlace = visitFile.match(f.name).hasMatch() || f.name.endsWith(u".dump");
        for (const TableRows &t : f.tables) {
            if (visitPlace && t.table.endsWith(QLatin1String("his_reg_a")))
                n += t.rows;
        }
    }
    return n;
}

qint64 BackupManifest::rows() const
{
    qint64 n = 0;
    for (const BackupEntry &f : files) {
        for (const TableRows &t : f.tables)
            n += t.rows;
    }
    return n;
}

const BackupEntry *BackupManifest::file(const QString &name) const
{
    for (const BackupEntry &f : files) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

QByteArray BackupManifest::toJson() const
{
    QJsonArray list;
    for (const BackupEntry &f : files) {
        QJsonArray tables;
        for (const TableRows &t : f.tables)
            tables.append(QJsonObject { { QStringLiteral("table"), t.table },
                { QStringLiteral("rows"), double(t.rows) } });
        list.append(QJsonObject { { QStringLiteral("name"), f.name },
            { QStringLiteral("size"), double(f.size) }, { QStringLiteral("sha256"), f.sha256 },
            { QStringLiteral("tables"), tables } });
    }
    const QJsonObject o { { QStringLiteral("format"), kFormat },
        { QStringLiteral("installation"), installation },
        { QStringLiteral("created"), created.toString(Qt::ISODate) },
        { QStringLiteral("program"), programVersion }, { QStringLiteral("backend"), backend },
        { QStringLiteral("visits"), double(visits()) }, { QStringLiteral("files"), list } };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool BackupManifest::fromJson(const QByteArray &json, BackupManifest *m, QString *error)
{
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        *error = QStringLiteral("its manifest is not readable (%1)").arg(parseError.errorString());
        return false;
    }
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toInt() != kFormat) {
        *error = QStringLiteral("its manifest has a format this program does not know");
        return false;
    }
    *m = {};
    m->installation = o.value(QStringLiteral("installation")).toString();
    m->created = QDateTime::fromString(o.value(QStringLiteral("created")).toString(), Qt::ISODate);
    m->programVersion = o.value(QStringLiteral("program")).toString();
    m->backend = o.value(QStringLiteral("backend")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = v.toObject();
        BackupEntry e;
        e.name = f.value(QStringLiteral("name")).toString();
        e.size = qint64(f.value(QStringLiteral("size")).toDouble(-1));
        e.sha256 = f.value(QStringLiteral("sha256")).toString();
        for (const QJsonValue &t : f.value(QStringLiteral("tables")).toArray())
            e.tables.append({ t.toObject().value(QStringLiteral("table")).toString(),
                qint64(t.toObject().value(QStringLiteral("rows")).toDouble()) });
        if (!isBackupEntryName(e.name) || e.size < 0 || e.sha256.size() != 64
            || m->file(e.name)) {
            *error = QStringLiteral("its manifest names a file wrongly ('%1')").arg(e.name);
            return false;
        }
        m->files.append(e);
    }
    if (m->installation.isEmpty() || !m->created.isValid() || m->files.isEmpty()) {
        *error = QStringLiteral("its manifest is incomplete");
        return false;
    }
    return true;
}

} // namespace hs
