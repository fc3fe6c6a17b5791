/*
 * Decides whether the current user has a live process running a given executable, by reading the
 * process table under the configured root. The wanted path is first brought into the form the
 * kernel reports, and its device and inode are noted if the file exists. Each numeric entry is
 * then filtered by effective uid and zombie state before its exe link is compared, first by path
 * and then by file identity. An entry that vanishes or cannot be read during the scan is skipped.
 */
#include "updater/process_finder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace hs {

namespace {

// A zombie has ended; only its table entry waits for its parent.
bool isZombie(const QString &procDir)
{
    QFile stat(procDir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(1024);
    // The process name sits in parentheses and may itself contain them, so the state is sought
    // after the last one: "42 (a) Z) S 1" yields S, not Z.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 1).trimmed().startsWith('Z');
}

// The effective uid from "Uid:\t<real>\t<effective>\t<saved>\t<fs>".
std::optional<uint> effectiveUid(const QString &procDir)
{
    QFile status(procDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files of /proc report no size: read, do not ask for the end.
    for (const QByteArray &line : status.read(8192).split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uint uid = ids.value(1).toUInt(&ok);
        return ok ? std::optional<uint>(uid) : std::nullopt;
    }
    return std::nullopt;
}

struct FileId
{
    dev_t dev = 0;
    ino_t ino = 0;
};

std::optional<FileId> fileId(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId { st.st_dev, st.st_ino };
}

} // namespace

ProcProcessFinder::ProcProcessFinder(QString procRoot)
    : m_procRoot(std::move(procRoot))
{
}

bool ProcProcessFinder::FindProcess(const QString &exePath) const
{
    if (exePath.isEmpty())
        return false;
    // The kernel names executables by their real path.
    const QFileInfo program(exePath);
    const QString canonicalDir = program.absoluteDir().canonicalPath();
    // Only the folder is resolved, so a missing program file still gives a usable path.
    const QString wanted = canonicalDir.isEmpty()
        ? program.absoluteFilePath()
        : canonicalDir + QLatin1Char('/') + program.fileName();
    const auto wantedId = fileId(wanted);
    const uint me = ::geteuid();

    const QStringList pids = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toUInt(&numeric);
        const QString procDir = m_procRoot + QLatin1Char('/') + pid;
        // An unreadable uid is an empty optional, which differs from any number and so skips the
        // entry.
        if (!numeric || effectiveUid(procDir) != me || isZombie(procDir))
            continue;
        const QString exeLink = procDir + QStringLiteral("/exe");
        QString exe = QFile::symLinkTarget(exeLink);
        if (exe.isEmpty())
            continue;
        // A replaced executable keeps running under its old name.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        if (exe == wanted)
            return true;
        // Stat follows the exe link to the running file, which catches a hard link under another
        // name.
        const auto id = fileId(exeLink);
        if (wantedId && id && id->dev == wantedId->dev && id->ino == wantedId->ino)
            return true;
    }
    return false;
}

} // namespace hs
