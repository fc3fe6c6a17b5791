#pragma once

#include <QList>
#include <QString>

namespace hs {

struct TableRows
{
    QString table;
    qint64 rows = 0;
    bool operator==(const TableRows &) const = default;
};

// A consistent copy of one SQLite file while the program may be writing to it:
// one read transaction on the source counts every table's rows and feeds the
// engine's online backup, so the copy is the database as of one moment (a
// visit being saved is either wholly in it or not at all). A writer waits at
// most for the copy itself (it runs at page speed), within the program's busy
// timeout. The copy is then checked by the engine (integrity check) and its
// row counts must equal the source's. False, with the reason, otherwise; a
// failed copy is removed.
[[nodiscard]] bool snapshotSqliteFile(
    const QString &source, const QString &copy, QList<TableRows> *counts, QString *error);

// Opens a file read-only, runs the integrity check and counts every table's
// rows. False with the engine's reason when the file is no sound database.
[[nodiscard]] bool checkSqliteFile(const QString &path, QList<TableRows> *counts, QString *error);

} // namespace hs
