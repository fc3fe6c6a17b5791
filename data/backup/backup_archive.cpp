#include "data/backup/backup_archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <zip.h>

#include <memory>

namespace hs {

namespace {

const char *const kManifestName = "manifest.json";
constexpr zip_uint64_t kMaxManifestSize = 16 * 1024 * 1024;

struct ZipDiscard
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipDiscard>;
struct ZipFileClose
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

QString zipText(zip_t *za)
{
    return QString::fromUtf8(zip_strerror(za));
}

Zip openForReading(const QString &zipPath, QString *error)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = QStringLiteral("it is not a readable backup archive (%1)")
                     .arg(QString::fromUtf8(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
    }
    return Zip(za);
}

bool readManifest(zip_t *za, BackupManifest *manifest, QString *error)
{
    zip_stat_t st;
    zip_stat_init(&st);
    const char *first = zip_get_name(za, 0, ZIP_FL_ENC_RAW);
    if (!first || qstrcmp(first, kManifestName) != 0 || zip_stat_index(za, 0, 0, &st) != 0
        || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxManifestSize) {
        *error = QStringLiteral("it has no manifest; it is no backup of this program");
        return false;
    }
    ZipFile in(zip_fopen_index(za, 0, 0));
    QByteArray json(qsizetype(st.size), '\0');
    if (!in || zip_fread(in.get(), json.data(), st.size) != zip_int64_t(st.size)) {
        *error = QStringLiteral("its manifest is damaged (%1)").arg(zipText(za));
        return false;
    }
    return BackupManifest::fromJson(json, manifest, error);
}

} // namespace

bool hashFile(const QString &path, qint64 *size, QString *sha256, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    *size = f.size();
    *sha256 = QString::fromLatin1(hash.result().toHex());
    return true;
}

bool writeBackupArchive(const QString &zipPath, const BackupManifest &manifest,
    const QList<BackupSource> &files, QString *error)
{
    int code = 0;
    zip_t *raw = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!raw) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = QStringLiteral("cannot create %1: %2")
                     .arg(zipPath, QString::fromUtf8(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return false;
    }
    Zip za(raw);
    // The buffer must live until the archive is written.
    const QByteArray json = manifest.toJson();
    zip_source_t *src = zip_source_buffer(za.get(), json.constData(), zip_uint64_t(json.size()), 0);
    if (!src || zip_file_add(za.get(), kManifestName, src, ZIP_FL_ENC_UTF_8) < 0) {
        if (src)
            zip_source_free(src);
        *error = QStringLiteral("cannot write %1: %2").arg(zipPath, zipText(za.get()));
        return false;
    }
    for (const BackupSource &f : files) {
        zip_source_t *fileSrc
            = zip_source_file(za.get(), QFile::encodeName(f.path).constData(), 0, -1);
        const zip_int64_t index = fileSrc
            ? zip_file_add(za.get(), f.name.toUtf8().constData(), fileSrc, ZIP_FL_ENC_UTF_8)
            : -1;
        if (index < 0) {
            if (fileSrc)
                zip_source_free(fileSrc);
            *error = QStringLiteral("cannot add %1: %2").arg(f.name, zipText(za.get()));
            return false;
        }
        zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    }
    if (zip_close(za.get()) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(zipPath, zipText(za.get()));
        return false;
    }
    za.release(); // zip_close freed it
    if (!QFile::setPermissions(zipPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot make %1 owner-only").arg(zipPath);
        return false;
    }
    return true;
}

bool readBackupManifest(const QString &zipPath, BackupManifest *manifest, QString *error)
{
    const Zip za = openForReading(zipPath, error);
    return za && readManifest(za.get(), manifest, error);
}

bool readBackupArchive(
    const QString &zipPath, BackupManifest *manifest, QString *error, const QString &extractTo)
{
    const Zip za = openForReading(zipPath, error);
    if (!za || !readManifest(za.get(), manifest, error))
        return false;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count != manifest->files.size() + 1) {
        *error = QStringLiteral("it holds %1 files, its manifest names %2")
                     .arg(count - 1)
                     .arg(manifest->files.size());
        return false;
    }
    for (zip_uint64_t i = 1; i < zip_uint64_t(count); ++i) {
        const char *rawName = zip_get_name(za.get(), i, ZIP_FL_ENC_RAW);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        const BackupEntry *entry = manifest->file(name);
        if (!entry) {
            *error = QStringLiteral("it holds '%1', which its manifest does not name").arg(name);
            return false;
        }
        ZipFile in(zip_fopen_index(za.get(), i, 0));
        if (!in) {
            *error = QStringLiteral("%1 in it is damaged (%2)").arg(name, zipText(za.get()));
            return false;
        }
        std::unique_ptr<QFile> out;
        if (!extractTo.isEmpty()) {
            out = std::make_unique<QFile>(QDir(extractTo).filePath(name));
            if (!out->open(QIODevice::WriteOnly | QIODevice::Truncate)
                || !out->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                *error = QStringLiteral("cannot write %1: %2").arg(out->fileName(), out->errorString());
                return false;
            }
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 total = 0;
        char buf[1 << 16];
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buf, sizeof buf);
            if (n < 0) {
                *error = QStringLiteral("%1 in it is damaged (%2)")
                             .arg(name, QString::fromUtf8(zip_file_strerror(in.get())));
                return false;
            }
            if (n == 0)
                break;
            total += n;
            if (total > entry->size) {
                *error = QStringLiteral("%1 in it is larger than its manifest says").arg(name);
                return false;
            }
            hash.addData(QByteArrayView(buf, n));
            if (out && out->write(buf, n) != n) {
                *error = QStringLiteral("cannot write %1: %2").arg(out->fileName(), out->errorString());
                return false;
            }
        }
        if (total != entry->size || QString::fromLatin1(hash.result().toHex()) != entry->sha256) {
            *error = QStringLiteral("%1 in it does not match its manifest").arg(name);
            return false;
        }
        if (out && !out->flush()) {
            *error = QStringLiteral("cannot write %1: %2").arg(out->fileName(), out->errorString());
            return false;
        }
    }
    return true;
}

} // namespace hs
