#include "updater/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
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
    const QString tmp = path + QStringLiteral(".tmp");
    const QByteArray tmpName = native(tmp);
    ::unlink(tmpName.constData());
    const int fd
        = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(tmpName.constData(), native(path).constData()) != 0) {
        ::unlink(tmpName.constData());
        return false;
    }
    return syncDir(QFileInfo(path).absolutePath());
}

bool removeSynced(const QString &path)
{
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
    return syncDir(toDir) && (fromDir == toDir || syncDir(fromDir));
}

bool makePrivateDir(const QString &dir)
{
    const QByteArray name = native(dir);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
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
    if (!S_ISDIR(st.st_mode))
        return ::unlink(native(dir).constData()) == 0;
    return QDir(dir).removeRecursively();
}

bool exists(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(native(path).constData(), &st) == 0;
}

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
