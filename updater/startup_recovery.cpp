/*
 * Lets a starting program settle an install that was cut short, and tells it whether it may go on,
 * must stop or must hand over to the file now on disk. The recovery itself is Installer's; the
 * code here turns its outcome into a StartupRecovery and then compares the running executable with
 * the folder's program. When restart is set, the caller is expected to call
 * restartInstalledProgram.
 */
#include "updater/startup_recovery.h"

#include "data/text/clock.h"
#include "updater/install_lock.h"
#include "updater/installer.h"
#include "updater/update_log.h"
#include "updater/update_messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hs {

StartupRecovery recoverInterruptedUpdate(const QString &programDir)
{
    const SystemClock clock;
    return recoverInterruptedUpdate(programDir, clock, Installer::kDefaultLockWaitMs);
}

StartupRecovery recoverInterruptedUpdate(
    const QString &programDir, const Clock &clock, int lockWaitMs)
{
    const UpdateLayout layout { programDir };
    Installer installer(layout, clock);
    installer.setLockWait(lockWaitMs);
    QString detail;
    const Installer::Recovery recovery
        = installer.recover(&detail, Installer::Leftovers::DropAfterJournal);
    StartupRecovery result;
    switch (recovery) {
    case Installer::Recovery::Clean:
    case Installer::Recovery::RolledBack:
    case Installer::Recovery::Completed:
        break;
    case Installer::Recovery::StampFailed:
        // The files are whole; only the record of the update waits.
        qCWarning(lcRenova) << "at start:" << detail;
        // canStart stays true, and this case still goes on to the replacement check below, so
        // message and restart can both be set.
        result.message = renova::stampFailed();
        break;
    case Installer::Recovery::Busy:
        qCWarning(lcRenova) << "at start:" << detail;
        // Returns before the replacement check: restart stays false, because a folder in this
        // state must not be started from at all.
        return { false, renova::updateBusy() };
    case Installer::Recovery::Failed:
        qCWarning(lcRenova) << "at start:" << detail;
        return { false, renova::recoveryFailed() };
    }
    // Whatever happened while this start waited for the folder, it may only
    // go on as the program the folder now holds.
    if (runningProgramReplaced(layout.program())) {
        qCWarning(lcRenova) << "at start: the program was replaced while this start waited;"
                            << "starting the installed one";
        result.restart = true;
    }
    return result;
}

bool updateInProgress(const QString &programDir)
{
    // A wait of 0 makes this a probe. The temporary lock lives only for this expression, and
    // failing to get it for whatever reason counts as an update in progress.
    return !InstallLock(programDir, 0).held();
}

bool runningProgramReplaced(const QString &programPath)
{
    QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (self.isEmpty())
        return false; // no /proc: nothing to compare with
    // The kernel marks an executable renamed over or removed "(deleted)".
    const bool deleted = self.endsWith(QLatin1String(" (deleted)"));
    // The suffix is 10 characters long, counting its leading space; without it the path can be
    // compared with the wanted one.
    if (deleted)
        self.chop(10);
    const QFileInfo program(programPath);
    // The kernel reports a path with symbolic links resolved, so the folder is resolved too. The
    // file name is appended afterwards, because resolving the whole path would give nothing once
    // the file is gone.
    const QString canonicalDir = program.absoluteDir().canonicalPath();
    const QString wanted = canonicalDir.isEmpty()
        ? program.absoluteFilePath()
        : canonicalDir + QLatin1Char('/') + program.fileName();
    if (self != wanted)
        return false; // started from elsewhere: not this folder's program
    if (deleted)
        return true;
    struct stat running
    {
    };
    struct stat installed
    {
    };
    // Same path and not marked deleted: device and inode decide whether it is still the same file.
    // If either stat fails, the answer is false.
    return ::stat("/proc/self/exe", &running) == 0
        && ::stat(QFile::encodeName(wanted).constData(), &installed) == 0
        && (installed.st_dev != running.st_dev || installed.st_ino != running.st_ino);
}

void restartInstalledProgram(const QString &programDir, const QStringList &args)
{
    const QByteArray program = QFile::encodeName(UpdateLayout { programDir }.program());
    std::vector<QByteArray> storage;
    storage.reserve(size_t(args.size()) + 1);
    storage.push_back(program);
    for (const QString &arg : args)
        storage.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    // Pointers are taken only after storage is complete, since a growing vector would move its
    // elements. One argument gives two strings and three pointers, the last being the null that
    // execv needs.
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.constData(), argv.data());
    qCWarning(lcRenova) << "cannot start" << QFile::decodeName(program) << ":"
                        << std::strerror(errno);
}

} // namespace hs
