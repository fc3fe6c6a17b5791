#pragma once

#include <QByteArray>
#include <QString>

namespace hs {

// Unpacks a release archive into a staging folder, trusting nothing in it: the
// archive may hold only "hengsu", "db/" and "db/loc.db", as plain files (a
// directory for "db/"), and every entry must decompress to its declared size.
// All entries are checked before the first byte is written.
class ArchiveStager
{
public:
    static bool isExpectedEntry(const QByteArray &name);

    // Checks the entries of an archive file without unpacking it.
    static bool inspect(const QString &archivePath, QString *error);

    // Unpacks the archive open on fd (not taken over) into destDir, which must
    // exist and be empty. The program is written executable, files are
    // synced before the call returns.
    static bool extract(int fd, const QString &destDir, QString *error);
};

} // namespace hs
