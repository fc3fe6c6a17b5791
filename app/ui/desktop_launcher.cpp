#include "app/ui/desktop_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace hs {

bool DesktopLauncher::openUrl(const QString &url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

bool DesktopLauncher::startProcess(const QString &program)
{
    return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
}

} // namespace hs
