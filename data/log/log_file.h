#pragma once

#include <QString>

namespace hs {

// The program's log: <program folder>/log/<name>.log, owner-only, rotated when
// it passes maxBytes (the previous files kept as .1 … .keep). Once installed,
// every message of the program's logging categories at info level and above
// goes there (and, as before, to standard error).
class LogFile
{
public:
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;
    static constexpr int kDefaultKeep = 3;

    // Installs the message handler. Returns false (and logs nothing to a file)
    // when the folder cannot be made; the program goes on without a file.
    [[nodiscard]] static bool install(const QString &programDir, const QString &name,
                                      qint64 maxBytes = kDefaultMaxBytes, int keep = kDefaultKeep);
    // Restores Qt's own handler and closes the file.
    static void uninstall();
    // The file messages go to now (empty when none).
    static QString path();
};

} // namespace hs
