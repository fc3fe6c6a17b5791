// Runs one install from the staging folder of a program folder, the way the
// updater would, and exits with the install's result. With RENOVA_KILL_AT it
// kills itself with SIGKILL when it reaches that point, as a power cut or a
// killed updater would stop it; with RENOVA_FSIZE_LIMIT no file it writes may
// grow past that many bytes (the kernel ends it with SIGXFSZ otherwise).

#include "data/text/clock.h"
#include "updater/installer.h"
#include "updater/update_manifest.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 102;
    const hs::UpdateLayout layout { QString::fromLocal8Bit(argv[1]) };
    QFile file(layout.manifest());
    if (!file.open(QIODevice::ReadOnly))
        return 103;
    const auto manifest = hs::UpdateManifest::parse(file.readAll());
    if (!manifest)
        return 104;
    if (qEnvironmentVariableIsSet("RENOVA_FSIZE_LIMIT")) {
        const rlim_t limit = qEnvironmentVariable("RENOVA_FSIZE_LIMIT").toULongLong();
        const rlimit fsize { limit, limit };
        if (::setrlimit(RLIMIT_FSIZE, &fsize) != 0)
            return 105;
    }
    const int killAt = qEnvironmentVariableIsSet("RENOVA_KILL_AT")
        ? qEnvironmentVariableIntValue("RENOVA_KILL_AT")
        : -1;
    hs::SystemClock clock;
    hs::Installer installer(layout, clock);
    installer.setCheckpoint([killAt](hs::InstallPoint point) {
        if (int(point) == killAt)
            std::raise(SIGKILL);
        return true;
    });
    return int(installer.install(*manifest));
}
