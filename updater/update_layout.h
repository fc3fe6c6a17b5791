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
    QString programKept() const { return program() + QStringLiteral(".old"); }
    QString databaseKept() const { return database() + QStringLiteral(".old"); }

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
