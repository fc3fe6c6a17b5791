#include "updater/process_finder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hs {

namespace {

// A zombie has ended; only its table entry waits for its parent.
bool isZombie(const QString &procDir)
{
    QFile stat(procDir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(1024);
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 1).trimmed().startsWith('Z');
}

QStringList executableNames(const QString &procDir)
{
    QStringList names;
    QString exe = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    if (!exe.isEmpty()) {
        // A replaced or deleted executable keeps running under its old name.
        exe.remove(QStringLiteral(" (deleted)"));
        names << exe;
    }
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray args = cmdline.read(4096);
        const QByteArray argv0 = args.left(args.indexOf('\0'));
        if (!argv0.isEmpty())
            names << QString::fromLocal8Bit(argv0);
    }
    QFile comm(procDir + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) {
        const QByteArray name = comm.readAll().trimmed();
        if (!name.isEmpty())
            names << QString::fromLocal8Bit(name);
    }
    return names;
}

} // namespace

ProcProcessFinder::ProcProcessFinder(QString procRoot)
    : m_procRoot(std::move(procRoot))
{
}

bool ProcProcessFinder::FindProcess(const QString &exeName) const
{
    if (exeName.isEmpty())
        return false;
    const QStringList pids = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toUInt(&numeric);
        const QString procDir = m_procRoot + QLatin1Char('/') + pid;
        if (!numeric || isZombie(procDir))
            continue;
        for (const QString &name : executableNames(procDir)) {
            const QString fileName = name.section(QLatin1Char('/'), -1);
            if (fileName.compare(exeName, Qt::CaseInsensitive) == 0
                || name.compare(exeName, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

} // namespace hs
