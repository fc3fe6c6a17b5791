// Runs one install from the staging folder of a program folder and kills
// itself with SIGKILL when it reaches the point given in RENOVA_KILL_AT, the
// way a power cut or a killed updater would stop it.

#include "data/text/clock.h"
#include "updater/installer.h"
#include "updater/update_manifest.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const hs::UpdateLayout layout { QString::fromLocal8Bit(argv[1]) };
    QFile file(layout.manifest());
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    const auto manifest = hs::UpdateManifest::parse(file.readAll());
    if (!manifest)
        return 4;
    const int killAt = qEnvironmentVariableIntValue("RENOVA_KILL_AT");
    hs::SystemClock clock;
    hs::Installer installer(layout, clock);
    installer.setCheckpoint([killAt](hs::InstallPoint point) {
        if (int(point) == killAt)
            std::raise(SIGKILL);
        return true;
    });
    return installer.install(*manifest) == hs::Installer::Result::Installed ? 0 : 1;
}
