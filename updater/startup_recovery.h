#pragma once

#include <QString>

namespace hs {

class Clock;

// What the main program learns from the recovery it runs at start.
struct StartupRecovery
{
    bool canStart = true; // false: the folder is not whole; the program ends
    QString message; // shown to the user when not empty
};

// Run by the main program before it opens any database: an install of the
// updater that was cut short (killed, power lost) is finished or undone by
// the same code the updater runs, so the program never works with a new
// program file and the old local database, or the other way round.
StartupRecovery recoverInterruptedUpdate(const QString &programDir);
StartupRecovery recoverInterruptedUpdate(
    const QString &programDir, const Clock &clock, int lockWaitMs);

} // namespace hs
