#include "app/core/instance_lock.h"

#include "data/log/log_categories.h"

#include <QDir>
#include <QLockFile>

namespace hs {

std::unique_ptr<QLockFile> LockInstallation(const QString &dbDir)
{
    auto lock = std::make_unique<QLockFile>(QDir(dbDir).filePath(QStringLiteral("hengsu.lock")));
    if (lock->tryLock(0))
        return lock;
    qint64 pid = 0;
    QString host;
    QString app;
    lock->getLockInfo(&pid, &host, &app);
    qCWarning(lcApp) << "the installation is locked by process" << pid << "on" << host;
    return nullptr;
}

QString AlreadyRunningText()
{
    return QStringLiteral("衡素诊疗台已在运行，请切换到已打开的窗口");
}

} // namespace hs
