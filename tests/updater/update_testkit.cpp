/*
 * Builds the inputs of updater tests and reads back the results: archives, signed manifests,
 * program folders on disk and digests of them. A release runs from makeZip through signRelease,
 * which hashes the finished bytes and signs the manifest, to stage, which writes the three parts
 * where the layout places them. The key pairs are generated once per process, so signatures match
 * the public key within one run only. An archive altered after signRelease no longer fits its
 * manifest.
 */
#include "tests/updater/update_testkit.h"

#include "tests/support/temp_program_dir.h"
#include "updater/durable_file.h"
#include "updater/ed25519.h"
#include "updater/update_manifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <zip.h>

#include <sys/stat.h>

namespace hs::test {

namespace {

// A short write counts as failure too. Empty perms leave the mode the file was created with.
bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return perms == QFileDevice::Permissions {} || f.setPermissions(perms);
}

// A file that cannot be opened reads as empty, so callers cannot tell it from an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const ed25519::KeyPair &trustedKey()
{
    static const ed25519::KeyPair pair = *ed25519::generate();
    return pair;
}

const ed25519::KeyPair &otherKey()
{
    static const ed25519::KeyPair pair = *ed25519::generate();
    return pair;
}

// The casts to quint8 stop a signed char from spreading its sign bit over the higher bytes. The
// bytes 50 4b 03 04 give 0x04034b50. The caller must make sure that at + 3 is inside the array.
quint32 le32(const QByteArray &b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8
        | quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

} // namespace

QByteArray makeZip(const QList<ZipEntry> &entries)
{
    ensureCoreApplication();
    QTemporaryDir dir;
    // The archive lives in a temporary folder that goes away on return, so its bytes are read back
    // before that.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("t.zip")));
    int code = 0;
    zip_t *za = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return {};
    for (const ZipEntry &e : entries) {
        zip_int64_t index = -1;
        if (e.directory) {
            // ZIP_FL_ENC_RAW keeps the name's bytes as given, without guessing or converting their
            // encoding.
            index = zip_dir_add(za, e.name.constData(), ZIP_FL_ENC_RAW);
        } else {
            // libzip reads the buffer at zip_close; the entry list outlives it.
            zip_source_t *src
                = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
            index = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW);
            // libzip takes over the source only when the add succeeds; after a failure it still
            // belongs to this function.
            if (index < 0)
                zip_source_free(src);
            else
                zip_set_file_compression(
                    za, zip_uint64_t(index), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        if (index < 0) {
            zip_discard(za);
            return {};
        }
        // The Unix mode sits in the upper 16 bits of the external attributes: 0100755 is 0x81ed
        // and is stored as 0x81ed0000.
        if (e.unixMode != 0)
            zip_file_set_external_attributes(
                za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded; a successful
    // one has already freed it.
    if (zip_close(za) != 0) {
        zip_discard(za);
        return {};
    }
    return readFile(QFile::decodeName(path));
}

// Changes the uncompressed size in both the local header and the central directory, so that the
// two records agree on the false value. The compressed data and its CRC stay as they were. A name
// that does not occur returns the archive unchanged.
QByteArray understateSize(QByteArray zip, const QByteArray &name, quint32 claimed)
{
    // Tries every byte offset instead of following the records. 46 is the fixed length of a
    // central directory entry, which also covers the 30 bytes of a local header, so the fixed
    // fields read below are in range.
    for (qsizetype at = 0; at + 46 <= zip.size(); ++at) {
        const quint32 sig = le32(zip, at);
        if (sig == 0x04034b50) { // local header
            const quint16 len = le16(zip, at + 26);
            if (zip.mid(at + 30, len) == name)
                put32(zip, at + 22, claimed);
        } else if (sig == 0x02014b50) { // central directory entry
            const quint16 len = le16(zip, at + 28);
            if (zip.mid(at + 46, len) == name)
                put32(zip, at + 24, claimed);
        }
    }
    return zip;
}

QByteArray programScript(const QString &word)
{
    return QStringLiteral("#!/bin/sh\necho %1\n").arg(word).toUtf8();
}

QByteArray sqliteFile(const QString &word)
{
    ensureCoreApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loc.db"));
    // Connection names are global to the process; a fresh UUID keeps this one from replacing
    // another.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE ver(v TEXT)"));
            q.prepare(QStringLiteral("INSERT INTO ver(v) VALUES (?)"));
            q.addBindValue(word);
            q.exec();
        }
        db.close();
    }
    // Qt wants every QSqlDatabase and QSqlQuery of a connection gone before it is removed, hence
    // the inner block above.
    QSqlDatabase::removeDatabase(name);
    return readFile(path);
}

// The modes include the type bits, 0100000 for a regular file and 040000 for a folder. The version
// is not part of the archive; it reaches the manifest through signRelease.
QByteArray Release::zip() const
{
    return makeZip({ { "hengsu", program, false, 0100755 }, { "db/", {}, true, 040755 },
        { "db/loc.db", database, false, 0100644 } });
}

QString trustedPublicKey()
{
    return QString::fromLatin1(trustedKey().publicRaw.toBase64());
}

QByteArray signWithTrustedKey(const QByteArray &message)
{
    return ed25519::encodeSignature(*ed25519::sign(trustedKey().privatePem, message));
}

QByteArray signWithOtherKey(const QByteArray &message)
{
    return ed25519::encodeSignature(*ed25519::sign(otherKey().privatePem, message));
}

QString trustedPublicKeyPem()
{
    return QString::fromLatin1(trustedKey().publicPem);
}

namespace {

// The sizes the zip's central directory declares for the installed entries
// (0 for one it lacks).
QMap<QByteArray, qint64> declaredSizes(const QByteArray &zip)
{
    // Both names are present from the start, so bytes that are no readable zip still give a map
    // with two zeros.
    QMap<QByteArray, qint64> sizes { { "hengsu", 0 }, { "db/loc.db", 0 } };
    zip_error_t ze;
    zip_error_init(&ze);
    // The source borrows the bytes of zip without copying them, which is enough because the
    // archive is discarded before returning.
    zip_source_t *src = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &ze);
    zip_t *za = src ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr;
    if (!za) {
        // Opening takes ownership of the source only on success; after that zip_discard frees it.
        if (src)
            zip_source_free(src);
        zip_error_fini(&ze);
        return sizes;
    }
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(za, it.key().constData(), ZIP_FL_ENC_RAW, &st) == 0
            && (st.valid & ZIP_STAT_SIZE))
            it.value() = qint64(st.size);
    }
    zip_discard(za);
    zip_error_fini(&ze);
    return sizes;
}

} // namespace

// Size and hash describe the bytes exactly as passed in, so an archive changed by understateSize
// still matches its manifest.
SignedRelease signRelease(
    const QByteArray &zip, const QString &version, const QMap<QByteArray, qint64> &stated)
{
    UpdateManifest m;
    m.version = version;
    m.size = zip.size();
    m.sha256 = QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex();
    m.entries = declaredSizes(zip);
    // Stated sizes replace the declared ones or add new names. This comes before the signature, so
    // a false size is validly signed.
    for (auto it = stated.cbegin(); it != stated.cend(); ++it)
        m.entries.insert(it.key(), it.value());
    SignedRelease r;
    r.zip = zip;
    r.manifest = m.toJson();
    r.signature = signWithTrustedKey(r.manifest);
    return r;
}

ProgramFolder::ProgramFolder(const QString &root, const QString &accepted, const QString &installed)
    : dir(root + QStringLiteral("/prog"))
{
    ensureCoreApplication();
    QDir().mkpath(dir + QStringLiteral("/db"));
    // db/ is the owner's alone, as an installation sets it up.
    QFile::setPermissions(dir + QStringLiteral("/db"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto exec = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::ExeOther;
    writeFile(layout().program(), programScript(QStringLiteral("old")), exec);
    writeFile(layout().database(), sqliteFile(QStringLiteral("old")));
    writeFile(dir + QStringLiteral("/renova"), "updater", exec);
    // The [Version] section comes last so that the lines appended below fall into it. The defaults
    // add version=2.1 and installed=2.0; an empty argument leaves its key out altogether.
    QByteArray ini = "[LOGIN]\nUSER=13800000000\n[Version]\nupted=0\ndate=20240101\n";
    if (!accepted.isEmpty())
        ini += "version=" + accepted.toUtf8() + "\n";
    if (!installed.isEmpty())
        ini += "installed=" + installed.toUtf8() + "\n";
    writeFile(dir + QStringLiteral("/db/set.ini"), ini);
}

// Writes nothing at all when the private staging folder cannot be made.
void stage(const UpdateLayout &l, const SignedRelease &release)
{
    if (!durable::makePrivateDir(l.staging()))
        return;
    writeFile(l.archive(), release.zip);
    writeFile(l.manifest(), release.manifest);
    writeFile(l.signature(), release.signature);
}

// A program that does not start, takes over ten seconds, crashes or exits with a nonzero code
// gives an empty string. The script from the constructor gives "old".
QString ProgramFolder::run() const
{
    QProcess p;
    p.start(layout().program(), {});
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The section name is matched without regard to case, the key exactly. The first match wins, and
// only the first equals sign splits, so "version=a=b" gives "a=b". A missing key and an empty
// value look the same.
QString ProgramFolder::setIni(const QString &key) const
{
    const QStringList lines
        = QString::fromUtf8(readFile(dir + QStringLiteral("/db/set.ini"))).split(QLatin1Char('\n'));
    bool inVersion = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('[')))
            inVersion
                = line.trimmed().compare(QStringLiteral("[Version]"), Qt::CaseInsensitive) == 0;
        else if (inVersion && line.section(QLatin1Char('='), 0, 0).trimmed() == key)
            return line.section(QLatin1Char('='), 1).trimmed();
    }
    return {};
}

// Two digests are equal when names, modes, file contents and link targets are. Times and owners
// are left out, so rewriting a file with the same bytes does not show.
QMap<QString, QString> treeDigest(const QString &root)
{
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st
        {
        };
        // lstat describes a link itself, not its target. An entry that has vanished since it was
        // listed is skipped.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        const QString rel = QDir(root).relativeFilePath(path);
        QString what = QString::number(st.st_mode, 8);
        if (S_ISREG(st.st_mode))
            what += QLatin1Char(' ')
                + QString::fromLatin1(
                    QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex());
        else if (S_ISLNK(st.st_mode))
            what += QStringLiteral(" -> ") + QFile::symLinkTarget(path);
        out.insert(rel, what);
    }
    return out;
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Each round runs a loop for about 5 ms, so that timers, sockets and queued calls can make
        // the condition come true.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace hs::test
