#pragma once

#include "app/core/launcher.h"

namespace hs {

// The default browser for pages; a detached process for programs.
class DesktopLauncher final : public Launcher
{
public:
    bool openUrl(const QString &url) override;
    bool startProcess(const QString &program) override;
};

} // namespace hs
