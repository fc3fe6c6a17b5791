#pragma once

#include "data/backup/sqlite_snapshot.h"
#include "data/db/install_settings.h"

#include <QList>
#include <QString>

namespace hs {

// The central server's database as one pg_dump file (custom format), made
// with the installation's login. The password reaches pg_dump and pg_restore
// through a temporary owner-only password file named in the child's
// environment only, never on a command line.

struct ServerDump
{
    // Every table of the installation's schemas with its rows, counted in the
    // very snapshot the dump is taken from: "tcm.his_reg_a", ...
    QList<TableRows> tables;
};

// Dumps the database into `dumpPath`; `workDir` holds the password file
// while the tools run.
[[nodiscard]] bool dumpServerDatabase(const InstallSettings &settings, const QString &dumpPath,
    const QString &workDir, ServerDump *dump, QString *error);

// Reads a dump's table of contents back (pg_restore --list); false when it is
// no readable dump or holds no data of `expected` tables.
[[nodiscard]] bool checkServerDump(
    const QString &dumpPath, const QList<TableRows> &expected, QString *error);

// Restores a dump into the database of the settings, which must hold none of
// the installation's schemas; then sets up roles, ownership, row-level
// security and grants again and checks every table's rows against `expected`.
[[nodiscard]] bool restoreServerDump(const InstallSettings &settings, const QString &dumpPath,
    const QString &workDir, const QList<TableRows> &expected, QString *error);

// Every table of the installation's schemas with its rows, now.
[[nodiscard]] bool countServerRows(
    const InstallSettings &settings, QList<TableRows> *tables, QString *error);

} // namespace hs
