// Runs one backup of the installation of a program folder and kills itself
// with SIGKILL at a point of the run, the way a power cut or a killed command
// would stop it:
//   backup_kill_helper DIR TO POINT TIMES NOW
// POINT is the number of a BackupPoint, TIMES the how-manieth time it is
// reached, NOW the backup's time (yyyyMMdd-HHmmss).

#include "data/backup/install_backup.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 2;
    QString error;
    const hs::InstallSettings settings
        = hs::InstallSettings::load(QString::fromLocal8Bit(argv[1]), &error);
    if (!error.isEmpty())
        return 3;
    const int point = QByteArray(argv[3]).toInt();
    const int times = QByteArray(argv[4]).toInt();
    int reached = 0;
    hs::BackupOptions options;
    options.toDir = QString::fromLocal8Bit(argv[2]);
    options.now = QDateTime::fromString(QString::fromLatin1(argv[5]), QStringLiteral("yyyyMMdd-HHmmss"));
    options.checkpoint = [&](hs::BackupPoint at) {
        if (int(at) == point && ++reached == times)
            std::raise(SIGKILL);
        return true;
    };
    return hs::backupInstallation(settings, options).ok ? 0 : 1;
}
