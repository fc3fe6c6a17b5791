#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace hs {

// Unpacks a release archive into a staging folder, trusting nothing in it: the
// archive may hold only "hengsu", "db/" and "db/loc.db", as plain files (a
// directory for "db/"), and every entry must decompress to its declared size,
// which must be the size the signed manifest states. All entries are checked
// before the first byte is written, and no entry is written past that size.
class ArchiveStager
{
public:
    static bool isExpectedEntry(const QByteArray &name);

    // The first bytes of an SQLite database: its magic text and a page size
    // that divides the file's size. Judged before the rest is written.
    static constexpr qsizetype kSqliteHeaderSize = 100;
    static bool checkSqliteHeader(const QByteArray &head, qint64 fileSize, QString *error);

    // Checks an archive file and unpacks every entry without writing it; gives
    // the size of each file entry (for the manifest the publisher signs).
    static bool inspect(
        const QString &archivePath, QMap<QByteArray, qint64> *sizes, QString *error);

    // Unpacks the archive open on fd (not taken over) into destDir, which must
    // exist and be empty. `stated` holds the signed size of each file entry.
    // The program is written executable, the database owner-only; files are
    // synced before the call returns.
    static bool extract(
        int fd, const QString &destDir, const QMap<QByteArray, qint64> &stated, QString *error);
};

} // namespace hs
