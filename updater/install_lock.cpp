#include "updater/install_lock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hs {

InstallLock::InstallLock(const QString &programDir, int waitMs)
{
    const int fd
        = ::open(QFile::encodeName(programDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= waitMs)
            break;
        QThread::msleep(50);
    }
    ::close(fd);
}

InstallLock::~InstallLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

} // namespace hs
