#pragma once

#include <QString>
#include <QStringList>

namespace hs {

class Clock;

// What the main program learns from the recovery it runs at start.
struct StartupRecovery
{
    bool canStart = true; // false: the folder is not whole; the program ends
    QString message; // shown to the user when not empty
    // The folder's program file is no longer the one this process runs (an
    // install replaced it while this start waited): the installed program
    // must be started in its place (restartInstalledProgram).
    bool restart = false;
};

// Run by the main program before it opens any database: an install of the
// updater that was cut short (killed, power lost) is finished or undone by
// the same code the updater runs, so the program never works with a new
// program file and the old local database, or the other way round. The
// download of an install it recovers goes with it.
StartupRecovery recoverInterruptedUpdate(const QString &programDir);
StartupRecovery recoverInterruptedUpdate(
    const QString &programDir, const Clock &clock, int lockWaitMs);

// True while an updater replaces (or recovers) the files of programDir.
bool updateInProgress(const QString &programDir);

// The running executable is no longer the file at programPath (replaced or
// removed since this process started).
bool runningProgramReplaced(const QString &programPath);

// Replaces this process with the folder's program, started with args (the
// caller has released its locks). Returns only when that failed.
void restartInstalledProgram(const QString &programDir, const QStringList &args);

} // namespace hs
