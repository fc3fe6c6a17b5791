#pragma once

#include <QString>

namespace hs {

// Opens web pages in the default browser and starts the other program of the
// installation. Tests replace it to see what would have been opened.
class Launcher
{
public:
    virtual ~Launcher() = default;
    [[nodiscard]] virtual bool openUrl(const QString &url) = 0;
    [[nodiscard]] virtual bool startProcess(const QString &program) = 0;
};

} // namespace hs
