#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace hs {

// Starts a program that outlives the updater; tests record the request instead.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // False when the program could not be started.
    [[nodiscard]] virtual bool startDetached(
        const QString &program, const QStringList &args, const QString &workingDir)
        = 0;
};

class DetachedProcessLauncher final : public ProcessLauncher
{
public:
    bool startDetached(
        const QString &program, const QStringList &args, const QString &workingDir) override
    {
        return QProcess::startDetached(program, args, workingDir);
    }
};

} // namespace hs
