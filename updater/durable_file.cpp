/*
 * Wraps POSIX file calls for updates that must survive a crash. Written contents are synced first,
 * then renamed into place, and then the folder is synced, because that is where the new name is
 * recorded. Writing and copying go through a sibling ".tmp" file, so the final name never holds a
 * partial file. Other helpers compare, measure, hash and remove files. Failures come back as false
 * or an empty optional, without a message.
 */
#include "updater/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace hs::durable {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

bool writeAll(int fd, const char *data, qint64 size)
{
    // write may take only part of the data: if 60 of 100 bytes go out, the next round starts at
    // byte 60 with 40 left. A call interrupted by a signal is repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool syncDir(const QString &dir)
{
    const int fd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeAtomic(const QString &path, const QByteArray &bytes)
{
    // A temporary file left by an interrupted run is removed first, as O_EXCL would refuse it. The
    // name is fixed, so two writes to one path must not overlap.
    const QString tmp = path + QStringLiteral(".tmp");
    const QByteArray tmpName = native(tmp);
    ::unlink(tmpName.constData());
    const int fd
        = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The sync must come before the rename, or a crash could leave the final name on a file whose
    // data never reached the disk.
    const bool written = writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(tmpName.constData(), native(path).constData()) != 0) {
        ::unlink(tmpName.constData());
        return false;
    }
    // False from here means the new file is in place but its name may not outlast a crash.
    return syncDir(QFileInfo(path).absolutePath());
}

bool removeSynced(const QString &path)
{
    // A file that is already gone counts as removed.
    if (::unlink(native(path).constData()) != 0)
        return errno == ENOENT;
    return syncDir(QFileInfo(path).absolutePath());
}

bool renameSynced(const QString &from, const QString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return false;
    const QString fromDir = QFileInfo(from).absolutePath();
    const QString toDir = QFileInfo(to).absolutePath();
    // The destination is synced first, so the new name is recorded before the loss of the old one
    // is. A move within one folder needs a single sync.
    return syncDir(toDir) && (fromDir == toDir || syncDir(fromDir));
}

namespace {

// A copy made owner-only from the first byte; it takes the source's mode once
// the bytes are on disk.
bool copySynced(const QString &from, const QString &to)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st
    {
    };
    const QByteArray tmp = native(to + QStringLiteral(".tmp"));
    ::unlink(tmp.constData());
    // If fstat fails no file is created; out stays -1, the copy loop is skipped and the cleanup
    // below still runs.
    const int out = ::fstat(in, &st) == 0
        ? ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
        : -1;
    bool ok = out >= 0;
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the source and a success; a negative result here is a real read
        // error.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(out, buf, n);
    }
    // The mask drops the file type and keeps the permission bits: octal 100755 becomes 0755.
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0 && ::fsync(out) == 0;
    if (out >= 0)
        ::close(out);
    ::close(in);
    ok = ok && ::rename(tmp.constData(), native(to).constData()) == 0;
    if (!ok)
        ::unlink(tmp.constData());
    return ok;
}

} // namespace

bool keepAlso(const QString &live, const QString &kept)
{
    const QByteArray keptName = native(kept);
    // link refuses an existing name, so the older kept file has to go first.
    if (::unlink(keptName.constData()) != 0 && errno != ENOENT)
        return false;
    if (::link(native(live).constData(), keptName.constData()) != 0) {
        // These errors mean a hard link is not possible here, so a copy is made instead. With a
        // link both names share one file, and writing into live in place would change kept too;
        // replacing live by a rename does not.
        if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP)
            return false;
        if (!copySynced(live, kept))
            return false;
    }
    return syncDir(QFileInfo(kept).absolutePath());
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    // Device and inode together identify a file. lstat looks at a symbolic link itself, not at its
    // target.
    return ::lstat(native(a).constData(), &sa) == 0 && ::lstat(native(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<qint64> freeBytes(const QString &dir)
{
    struct statvfs fs
    {
    };
    if (::statvfs(native(dir).constData(), &fs) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to unprivileged users: 1000 blocks of 4096 bytes give
    // 4096000. The cap below keeps the signed result from turning negative.
    const unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    const auto most = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
    return qint64(std::min(bytes, most));
}

bool makePrivateDir(const QString &dir)
{
    const QByteArray name = native(dir);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    // An existing name was accepted above, so it must prove to be a real directory of this user.
    // This comes before chmod, which would follow a symbolic link.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != ::geteuid())
        return false;
    return ::chmod(name.constData(), 0700) == 0;
}

bool removeTree(const QString &dir)
{
    struct stat st
    {
    };
    if (::lstat(native(dir).constData(), &st) != 0)
        return errno == ENOENT;
    // A plain file or a symbolic link is removed itself; a link's target is left alone.
    if (!S_ISDIR(st.st_mode))
        return ::unlink(native(dir).constData()) == 0;
    return QDir(dir).removeRecursively();
}

bool exists(const QString &path)
{
    struct stat st
    {
    };
    // A symbolic link counts as existing even when its target is missing.
    return ::lstat(native(path).constData(), &st) == 0;
}

// Hashes from the descriptor's current offset to the end, so the caller must rewind first for a
// whole file. The 32-byte digest becomes 64 hex digits, and *bytes is set only on success.
std::optional<QByteArray> sha256Hex(int fd, qint64 *bytes)
{
    struct MdFree
    {
        void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
    };
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    qint64 total = 0;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (EVP_DigestUpdate(md.get(), buf, size_t(n)) != 1)
            return std::nullopt;
        total += n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(md.get(), digest, &len) != 1)
        return std::nullopt;
    if (bytes)
        *bytes = total;
    return QByteArray(reinterpret_cast<const char *>(digest), int(len)).toHex();
}

} // namespace hs::durable
