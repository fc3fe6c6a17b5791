#include "updater/startup_recovery.h"

#include "data/text/clock.h"
#include "updater/installer.h"
#include "updater/update_log.h"
#include "updater/update_messages.h"

namespace hs {

StartupRecovery recoverInterruptedUpdate(const QString &programDir)
{
    const SystemClock clock;
    return recoverInterruptedUpdate(programDir, clock, Installer::kDefaultLockWaitMs);
}

StartupRecovery recoverInterruptedUpdate(
    const QString &programDir, const Clock &clock, int lockWaitMs)
{
    Installer installer(UpdateLayout { programDir }, clock);
    installer.setLockWait(lockWaitMs);
    QString detail;
    const Installer::Recovery recovery = installer.recover(&detail);
    switch (recovery) {
    case Installer::Recovery::Clean:
    case Installer::Recovery::RolledBack:
    case Installer::Recovery::Completed:
        return {};
    case Installer::Recovery::StampFailed:
        // The files are whole; only the record of the update waits.
        qCWarning(lcRenova) << "at start:" << detail;
        return { true, renova::stampFailed() };
    case Installer::Recovery::Busy:
        qCWarning(lcRenova) << "at start:" << detail;
        return { false, renova::updateBusy() };
    case Installer::Recovery::Failed:
        break;
    }
    qCWarning(lcRenova) << "at start:" << detail;
    return { false, renova::recoveryFailed() };
}

} // namespace hs
