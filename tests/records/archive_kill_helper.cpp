// Runs one archive of a year in the installation of a program folder and kills
// itself with SIGKILL at a point of the run, the way a power cut or a killed
// command would stop it:
//   records_archive_helper DIR YEAR POINT BATCH
// POINT is the number of an ArchivePoint, BATCH the how-manieth time it is reached.

#include "data/db/install_settings.h"
#include "data/schema/visit_archive.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    QString error;
    const hs::InstallSettings settings
        = hs::InstallSettings::load(QString::fromLocal8Bit(argv[1]), &error);
    if (!error.isEmpty())
        return 3;
    const int point = QByteArray(argv[3]).toInt();
    const int batch = QByteArray(argv[4]).toInt();
    int reached = 0;
    hs::ArchiveOptions options;
    options.year = QByteArray(argv[2]).toInt();
    options.today = QDate(2024, 3, 5);
    options.batchSize = 2;
    options.checkpoint = [&](hs::ArchivePoint at) {
        if (int(at) == point && ++reached == batch)
            std::raise(SIGKILL);
        return true;
    };
    return hs::archiveVisitYear(settings, options).ok ? 0 : 1;
}
