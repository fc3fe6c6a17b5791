#pragma once

#include <QString>

namespace hs {

// Tells whether a program runs; the updater must not replace a running program.
class ProcessFinder
{
public:
    virtual ~ProcessFinder() = default;
    // True when a process of this user runs the executable at exePath (an
    // absolute path).
    virtual bool FindProcess(const QString &exePath) const = 0;
};

// Walks /proc. A process matches when it belongs to this user (its effective
// uid) and its executable is the file at exePath: the same path (also after
// the file was replaced, when the kernel marks the name "(deleted)") or the
// same file. Names a process gives itself (argv[0], its command name) and
// programs of the same name in other folders or of other users do not count.
class ProcProcessFinder final : public ProcessFinder
{
public:
    explicit ProcProcessFinder(QString procRoot = QStringLiteral("/proc"));
    bool FindProcess(const QString &exePath) const override;

private:
    QString m_procRoot;
};

} // namespace hs
