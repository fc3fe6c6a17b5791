#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace hs {

// The lock that lets one hengsu at a time work on an installation:
// db/hengsu.lock. A lock left by a killed program is taken over. Null when
// another running program holds it.
std::unique_ptr<QLockFile> LockInstallation(const QString &dbDir);

// Shown to the second start.
QString AlreadyRunningText();

} // namespace hs
