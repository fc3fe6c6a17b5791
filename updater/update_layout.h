#pragma once

#include <QString>

namespace hs {

// Where the updater's files are, all below the program folder. The staging
// folder sits inside the program folder so the final swap is a rename on one
// filesystem; it is private to the installation's owner (0700).
struct UpdateLayout
{
    QString programDir;

    static QString programName() { return QStringLiteral("hengsu"); }
    static QString databaseEntry() { return QStringLiteral("db/loc.db"); }

    QString program() const { return programDir + QLatin1Char('/') + programName(); }
    QString dbDir() const { return programDir + QStringLiteral("/db"); }
    QString database() const { return programDir + QLatin1Char('/') + databaseEntry(); }
    // db/hengsu.lock: held by the running main program, and by the updater
    // while it replaces the files, so neither starts on the other's files.
    QString programLock() const { return dbDir() + QStringLiteral("/hengsu.lock"); }
    // The old files stay reachable under these names (in the staging folder)
    // while the new ones are put in place.
    QString programKept() const { return staging() + QStringLiteral("/hengsu.kept"); }
    QString databaseKept() const { return staging() + QStringLiteral("/loc.db.kept"); }
    // ... and beside the live files in installs journaled by earlier updaters.
    QString legacyProgramKept() const { return program() + QStringLiteral(".old"); }
    QString legacyDatabaseKept() const { return database() + QStringLiteral(".old"); }

    QString staging() const { return programDir + QStringLiteral("/.renova-staging"); }
    QString archive() const { return staging() + QStringLiteral("/renova.zip"); }
    QString manifest() const { return staging() + QStringLiteral("/renova.json"); }
    QString signature() const { return staging() + QStringLiteral("/renova.json.sig"); }
    QString journal() const { return staging() + QStringLiteral("/journal.json"); }
    QString unpacked() const { return staging() + QStringLiteral("/new"); }
    QString unpackedProgram() const { return unpacked() + QLatin1Char('/') + programName(); }
    QString unpackedDatabase() const { return unpacked() + QLatin1Char('/') + databaseEntry(); }
};

} // namespace hs
