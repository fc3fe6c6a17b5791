#pragma once

#include <QString>

namespace hs {

// Only one run at a time may move the files of a program folder: an install
// of renova, its recovery, or the recovery the main program runs at start.
// The lock is an flock on the program folder itself (no file to leave
// behind); it ends with the object or the process.
class InstallLock
{
public:
    // Waits up to waitMs for a run that holds the lock to end.
    InstallLock(const QString &programDir, int waitMs);
    ~InstallLock();
    InstallLock(const InstallLock &) = delete;
    InstallLock &operator=(const InstallLock &) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace hs
