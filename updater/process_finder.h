#pragma once

#include <QString>

namespace hs {

// Tells whether a program runs; the updater must not replace a running program.
class ProcessFinder
{
public:
    virtual ~ProcessFinder() = default;
    virtual bool FindProcess(const QString &exeName) const = 0;
};

// Walks /proc. A process matches when, ignoring case, the file-name part of its
// executable name or the whole name equals exeName. The executable name is
// taken from the exe link, argv[0] and the kernel's command name, so scripts
// and programs of other users (whose exe link is unreadable) count too.
class ProcProcessFinder final : public ProcessFinder
{
public:
    explicit ProcProcessFinder(QString procRoot = QStringLiteral("/proc"));
    bool FindProcess(const QString &exeName) const override;

private:
    QString m_procRoot;
};

} // namespace hs
