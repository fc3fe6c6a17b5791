/*
 * Reads a release zip through libzip and either measures it or unpacks it into a folder. Both
 * paths start alike: openZip gets its own handle, then checkEntries walks the list of entries and
 * collects the files. Only after that does readEntry decompress them, one at a time. inspect drops
 * the bytes, while extract sends them through unpackEntry, where a HeaderGate withholds the start
 * of the database until checkSqliteHeader accepts it. The first failure ends the call.
 */
#include "updater/archive_stager.h"

#include "updater/durable_file.h"
#include "updater/update_layout.h"
#include "updater/update_manifest.h"

#include <QFile>
#include <QList>
#include <QMap>

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace hs {

namespace {

struct ZipClose
{
    // Discarding closes the archive without trying to save anything back to it.
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileClose
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using Zip = std::unique_ptr<zip_t, ZipClose>;

const QByteArray kDbDir = QByteArrayLiteral("db/");

// A file entry accepted by checkEntries. size is the declared unpacked size, which readEntry
// enforces. The braced append in checkEntries relies on this field order.
struct Entry
{
    zip_uint64_t index = 0;
    QByteArray name;
    zip_uint64_t size = 0;
};

// Returns false so that a caller can set the reason and leave in one statement. error may be null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString quoted(const QByteArray &name)
{
    return QStringLiteral("'%1'").arg(QString::fromUtf8(name));
}

bool hasParentComponent(const QByteArray &name)
{
    // Compares whole components: "db/../x" splits into "db", ".." and "x" and is caught, while
    // "a..b" is a single part and is not.
    for (const QByteArray &part : name.split('/')) {
        if (part == "..")
            return true;
    }
    return false;
}

// The whole archive is judged before anything is written. With `stated`, each
// file must declare exactly the size the signed manifest states for it.
bool checkEntries(
    zip_t *za, QList<Entry> *files, const QMap<QByteArray, qint64> *stated, QString *error)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0)
        return fail(error, QStringLiteral("unreadable archive"));
    QList<QByteArray> seen;
    zip_uint64_t total = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        // Raw names come without character set conversion, so the tests below see the bytes stored
        // in the archive.
        const char *raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
        if (!raw)
            return fail(error, QStringLiteral("entry %1 has no name").arg(i));
        const QByteArray name(raw);
        if (name.isEmpty())
            return fail(error, QStringLiteral("entry %1 has an empty name").arg(i));
        // The path tests give a precise reason; the exact name list further down would turn such
        // names away as well.
        if (name.startsWith('/'))
            return fail(error, QStringLiteral("absolute path %1").arg(quoted(name)));
        if (name.contains('\\'))
            return fail(error, QStringLiteral("backslash in %1").arg(quoted(name)));
        if (hasParentComponent(name))
            return fail(error, QStringLiteral("parent folder in %1").arg(quoted(name)));

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) != 0)
            return fail(error, QStringLiteral("unreadable attributes of %1").arg(quoted(name)));
        // For Unix entries the upper 16 bits hold the file mode. With 0xA1FF0000 the shift gives
        // octal 120777 and the mask leaves 120000, a symbolic link. A type of 0 means that none
        // was recorded, and the type tests are skipped.
        const mode_t type = mode_t(attributes >> 16) & S_IFMT;
        if (opsys == ZIP_OPSYS_UNIX && type != 0) {
            if (S_ISLNK(type))
                return fail(error, QStringLiteral("symbolic link %1").arg(quoted(name)));
            const bool isDirEntry = name.endsWith('/');
            // Name and recorded type must agree: a trailing slash needs a directory, any other
            // name a regular file. Devices, pipes and sockets end here.
            if (isDirEntry ? !S_ISDIR(type) : !S_ISREG(type))
                return fail(error, QStringLiteral("special file %1").arg(quoted(name)));
        }
        if (!ArchiveStager::isExpectedEntry(name))
            return fail(error, QStringLiteral("unexpected entry %1").arg(quoted(name)));
        // A second entry of the same name would collide in unpackEntry, which insists on creating
        // its target.
        if (seen.contains(name))
            return fail(error, QStringLiteral("duplicate entry %1").arg(quoted(name)));
        seen.append(name);

        zip_stat_t st;
        zip_stat_init(&st);
        // libzip flags the fields it has filled in. Without the size flag st.size means nothing,
        // and the later limits all rest on it.
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return fail(error, QStringLiteral("unreadable entry %1").arg(quoted(name)));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return fail(error, QStringLiteral("encrypted entry %1").arg(quoted(name)));
        // The folder entry is optional. It leaves the loop here, so it is neither compared with
        // stated nor added to files; extract makes the folder itself.
        if (name == kDbDir) {
            if (st.size != 0)
                return fail(error, QStringLiteral("folder entry %1 has data").arg(quoted(name)));
            continue;
        }
        // A name absent from the map yields -1, so a file the manifest does not state is refused
        // too.
        if (stated && qint64(st.size) != stated->value(name, -1)) {
            return fail(error,
                QStringLiteral("entry %1 unpacks to %2 bytes, the signed manifest states %3")
                    .arg(quoted(name))
                    .arg(st.size)
                    .arg(stated->value(name, -1)));
        }
        total += st.size;
        // The entry's own size is tested beside the sum because the unsigned sum can wrap: a size
        // near 2^64 added to a small total may come out small.
        if (st.size > zip_uint64_t(UpdateManifest::kMaxArchiveSize)
            || total > zip_uint64_t(UpdateManifest::kMaxArchiveSize))
            return fail(error, QStringLiteral("entry %1 is too large").arg(quoted(name)));
        files->append({ i, name, st.size });
    }
    // Also catches an empty archive, for which the loop above never ran.
    for (const QString &required : { UpdateLayout::programName(), UpdateLayout::databaseEntry() }) {
        if (!seen.contains(required.toUtf8()))
            return fail(error, QStringLiteral("archive lacks '%1'").arg(required));
    }
    return true;
}

Zip openZip(int fd, QString *error)
{
    // libzip takes over the descriptor it is given, so it gets a duplicate and the caller still
    // closes its own. Duplicates share one file offset: the rewind below moves the caller's
    // position as well.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0 || ::lseek(own, 0, SEEK_SET) != 0) {
        if (own >= 0)
            ::close(own);
        fail(error, QStringLiteral("cannot read the archive"));
        return nullptr;
    }
    int code = 0;
    zip_t *za = zip_fdopen(own, ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // After a failed zip_fdopen the duplicate is still owned here and must be closed by hand;
    // after success it belongs to the archive handle.
    if (!za) {
        ::close(own);
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        fail(error,
            QStringLiteral("not a zip archive: %1")
                .arg(QString::fromUtf8(zip_error_strerror(&ze))));
        zip_error_fini(&ze);
    }
    return Zip(za);
}

// Hands the entry's bytes to `write`, reading at most the declared size plus
// one byte: an entry that gives more is refused without filling the disk.
bool readEntry(zip_t *za, const Entry &entry,
    const std::function<bool(const char *, qint64)> &write, QString *error)
{
    std::unique_ptr<zip_file_t, ZipFileClose> in(zip_fopen_index(za, entry.index, 0));
    if (!in)
        return fail(error,
            QStringLiteral("cannot open entry %1: %2")
                .arg(quoted(entry.name), QString::fromUtf8(zip_strerror(za))));
    zip_uint64_t total = 0;
    char buf[1 << 16];
    for (;;) {
        // total is at most entry.size here, so room is at least 1. For a size of 10 the first read
        // asks for 11 bytes; if it gets 10, the next asks for 1 and expects the end. Getting a
        // byte instead makes total 11, and the entry is refused before that byte is passed on.
        const zip_uint64_t room = entry.size + 1 - total;
        const zip_int64_t n = zip_fread(in.get(), buf, std::min<zip_uint64_t>(sizeof buf, room));
        if (n < 0)
            return fail(error,
                QStringLiteral("entry %1 is damaged: %2")
                    .arg(quoted(entry.name), QString::fromUtf8(zip_file_strerror(in.get()))));
        if (n == 0)
            break;
        total += zip_uint64_t(n);
        if (total > entry.size)
            return fail(
                error, QStringLiteral("entry %1 is larger than declared").arg(quoted(entry.name)));
        // The callback has already set *error, so its reason is kept.
        if (!write(buf, n))
            return false;
    }
    // A short entry shows only at the end, when earlier bytes may already have been written;
    // unpackEntry therefore deletes its file on failure.
    if (total != entry.size)
        return fail(
            error, QStringLiteral("entry %1 is shorter than declared").arg(quoted(entry.name)));
    return true;
}

// Holds back the first bytes of an entry until its header can be judged, so
// a file that is not what it claims to be is refused before the rest is written.
class HeaderGate
{
public:
    // A header size of 0 opens the gate at once, and check is never called.
    HeaderGate(qsizetype headerSize, std::function<bool(const QByteArray &)> check)
        : m_size(headerSize)
        , m_check(std::move(check))
        , m_passed(headerSize == 0)
    {
    }

    // Passes data on to `write` once the header has been judged good.
    bool feed(const char *data, qint64 size, const std::function<bool(const char *, qint64)> &write)
    {
        if (m_passed)
            return write(data, size);
        // With a header size of 100 and two chunks of 60 bytes, the first is only held. The second
        // brings m_held to 120: check sees the first 100, then all 120 are written together.
        m_held.append(data, size);
        if (m_held.size() < m_size)
            return true;
        if (!m_check(m_held.left(m_size)))
            return false;
        m_passed = true;
        return write(m_held.constData(), m_held.size());
    }
    // The entry ended: a header shorter than needed is judged as it is.
    bool close(const std::function<bool(const char *, qint64)> &write)
    {
        if (m_passed)
            return true;
        // Fewer than m_size bytes arrived, possibly none, so the check must cope with a short
        // array; checkSqliteHeader refuses one.
        if (!m_check(m_held))
            return false;
        m_passed = true;
        return write(m_held.constData(), m_held.size());
    }

private:
    qsizetype m_size;
    std::function<bool(const QByteArray &)> m_check;
    QByteArray m_held;
    bool m_passed;
};

bool unpackEntry(zip_t *za, const Entry &entry, const QString &target, mode_t mode, QString *error)
{
    const QByteArray path = QFile::encodeName(target);
    // O_EXCL and O_NOFOLLOW make this fail if anything, even a link, already has the name. So the
    // unlink below can only concern a file made by this call.
    const int out
        = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0)
        return fail(error, QStringLiteral("cannot create %1").arg(target));
    const auto writeOut = [&](const char *data, qint64 size) {
        return durable::writeAll(out, data, size)
            || fail(error, QStringLiteral("cannot write %1").arg(target));
    };
    // The database's header is judged before a byte of it reaches the disk.
    const bool isDatabase = entry.name == UpdateLayout::databaseEntry().toUtf8();
    // The lambda reports through fail, so a refused header leaves its reason in *error before feed
    // or close returns false.
    HeaderGate gate(isDatabase ? ArchiveStager::kSqliteHeaderSize : 0, [&](const QByteArray &head) {
        QString why;
        return ArchiveStager::checkSqliteHeader(head, qint64(entry.size), &why) || fail(error, why);
    });
    const auto write
        = [&](const char *data, qint64 size) { return gate.feed(data, size, writeOut); };
    // close must follow a complete read: a database under 100 bytes is still held in the gate, and
    // without this call an empty file would be reported as a success.
    bool ok = readEntry(za, entry, write, error) && gate.close(writeOut);
    // The umask may have taken bits from the mode passed to open, so fchmod sets it exactly.
    // Syncing afterwards covers both the data and the mode.
    if (ok && (::fchmod(out, mode) != 0 || ::fsync(out) != 0))
        ok = fail(error, QStringLiteral("cannot write %1").arg(target));
    ::close(out);
    if (!ok)
        ::unlink(path.constData());
    return ok;
}

} // namespace

bool ArchiveStager::checkSqliteHeader(const QByteArray &head, qint64 fileSize, QString *error)
{
    // The explicit length of 16 includes the zero byte that ends the magic text. The size test
    // also makes reading bytes 16 and 17 valid.
    if (head.size() < kSqliteHeaderSize || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return fail(error, QStringLiteral("loc.db is missing or not an SQLite file"));
    // Page size: big-endian at offset 16, 1 standing for 65536; a power of two.
    const quint32 raw = quint32(quint8(head[16])) << 8 | quint8(head[17]);
    // Bytes 0x10 0x00 give 4096, and 4096 & 4095 is 0, so it counts as a power of two. Bytes 0x00
    // 0x01 give 1, read as 65536, which two bytes cannot hold.
    const qint64 pageSize = raw == 1 ? 65536 : raw;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return fail(error, QStringLiteral("loc.db has no valid SQLite page size"));
    // With 4096-byte pages a file of 12288 bytes passes as three pages, while 12300 leaves a
    // remainder of 12 and is refused.
    if (fileSize <= 0 || fileSize % pageSize != 0)
        return fail(error,
            QStringLiteral("loc.db of %1 bytes is not a whole number of %2-byte pages")
                .arg(fileSize)
                .arg(pageSize));
    return true;
}

bool ArchiveStager::isExpectedEntry(const QByteArray &name)
{
    // Names must match byte for byte, including the slash that ends the folder entry.
    return name == UpdateLayout::programName().toUtf8()
        || name == UpdateLayout::databaseEntry().toUtf8() || name == kDbDir;
}

bool ArchiveStager::inspect(
    const QString &archivePath, QMap<QByteArray, qint64> *sizes, QString *error)
{
    const int fd = ::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot open %1").arg(archivePath));
    // The archive works on its own duplicate, so fd can be closed whether or not this succeeded.
    Zip za = openZip(fd, error);
    ::close(fd);
    QList<Entry> files;
    if (!za || !checkEntries(za.get(), &files, nullptr, error))
        return false;
    // Every entry is unpacked (and dropped): the sizes stated are the real ones.
    const auto drop = [](const char *, qint64) { return true; };
    for (const Entry &entry : files) {
        if (!readEntry(za.get(), entry, drop, error))
            return false;
        // After a later failure the map still holds the entries measured so far, so it is
        // meaningful only when the call returns true.
        if (sizes)
            sizes->insert(entry.name, qint64(entry.size));
    }
    return true;
}

bool ArchiveStager::extract(
    int fd, const QString &destDir, const QMap<QByteArray, qint64> &stated, QString *error)
{
    Zip za = openZip(fd, error);
    if (!za)
        return false;
    QList<Entry> files;
    if (!checkEntries(za.get(), &files, &stated, error))
        return false;
    const QString dbDir = destDir + QStringLiteral("/db");
    // An existing folder is accepted, since the archive check does not cover what destDir already
    // holds.
    if (::mkdir(QFile::encodeName(dbDir).constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("cannot create %1").arg(dbDir));
    // If an entry fails, its own file is removed but those unpacked before it stay in destDir for
    // the caller to clear.
    for (const Entry &entry : files) {
        const bool isProgram = entry.name == UpdateLayout::programName().toUtf8();
        const QString target = destDir + QLatin1Char('/') + QString::fromUtf8(entry.name);
        // The program is run by everyone; the database is the owner's alone.
        if (!unpackEntry(za.get(), entry, target, isProgram ? 0755 : 0600, error))
            return false;
    }
    // unpackEntry syncs the files' contents; syncing the folders makes their names last too.
    if (!durable::syncDir(dbDir) || !durable::syncDir(destDir))
        return fail(error, QStringLiteral("cannot sync %1").arg(destDir));
    return true;
}

} // namespace hs
