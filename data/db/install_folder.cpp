#include "data/db/install_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace hs {

namespace {

bool restrictPath(const QString &path, mode_t mode, QString *error)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return true; // gone meanwhile, or a link: nothing to do
    if ((st.st_mode & 07777) == mode)
        return true;
    if (::chmod(p.constData(), mode) == 0)
        return true;
    if (error && error->isEmpty())
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

bool RestrictInstallationFolder(const QString &dbDir, QString *error)
{
    const QDir dir(dbDir);
    if (!dir.exists())
        return true;
    bool ok = restrictPath(dir.absolutePath(), 0700, error);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        if (e.isSymLink())
            continue;
        ok = restrictPath(e.absoluteFilePath(), e.isDir() ? 0700 : 0600, error) && ok;
    }
    return ok;
}

} // namespace hs
