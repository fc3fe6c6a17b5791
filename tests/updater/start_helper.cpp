// The main program's start as far as the updater is concerned: recover an
// interrupted install (waiting while one runs), then go on as the program the
// folder holds. Copied into a program folder as "hengsu" and given that folder
// (the test may replace the file before the process looks at its own path);
// prints "started" when it went on as itself.

#include "data/text/clock.h"
#include "updater/startup_recovery.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString programDir
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath();
    const hs::SystemClock clock;
    const hs::StartupRecovery r = hs::recoverInterruptedUpdate(programDir, clock, 20000);
    if (r.restart) {
        hs::restartInstalledProgram(programDir, {});
        std::puts("restart failed");
        return 3;
    }
    std::puts(r.canStart ? "started" : "ended");
    return 0;
}
