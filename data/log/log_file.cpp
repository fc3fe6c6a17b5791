#include "data/log/log_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hs {

namespace {

struct LogState
{
    QMutex mutex;
    QString path;
    qint64 maxBytes = LogFile::kDefaultMaxBytes;
    int keep = LogFile::kDefaultKeep;
    int fd = -1;
    QtMessageHandler previous = nullptr;
};

LogState &state()
{
    static LogState s;
    return s;
}

int openOwnerOnly(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600);
    return fd;
}

// Called with the mutex held.
void rotateIfFull(LogState &s)
{
    struct stat st {};
    if (s.fd < 0 || ::fstat(s.fd, &st) != 0 || st.st_size < s.maxBytes)
        return;
    ::close(s.fd);
    s.fd = -1;
    for (int i = s.keep - 1; i >= 1; --i) {
        const QString from = QStringLiteral("%1.%2").arg(s.path).arg(i);
        if (QFile::exists(from)) {
            const QString to = QStringLiteral("%1.%2").arg(s.path).arg(i + 1);
            QFile::remove(to);
            QFile::rename(from, to);
        }
    }
    if (s.keep >= 1) {
        QFile::remove(s.path + QStringLiteral(".1"));
        QFile::rename(s.path, s.path + QStringLiteral(".1"));
    } else {
        QFile::remove(s.path);
    }
    s.fd = openOwnerOnly(s.path);
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "error";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogState &s = state();
    if (type != QtDebugMsg) {
        const QByteArray line = QStringLiteral("%1 %2 %3: %4\n")
                                    .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                         QLatin1String(levelName(type)),
                                         QLatin1String(context.category ? context.category : "default"),
                                         message)
                                    .toUtf8();
        QMutexLocker lock(&s.mutex);
        rotateIfFull(s);
        if (s.fd >= 0) {
            const char *p = line.constData();
            qsizetype left = line.size();
            while (left > 0) {
                const ssize_t n = ::write(s.fd, p, static_cast<size_t>(left));
                if (n <= 0)
                    break;
                p += n;
                left -= n;
            }
        }
    }
    if (s.previous)
        s.previous(type, context, message);
}

} // namespace

bool LogFile::install(const QString &programDir, const QString &name, qint64 maxBytes, int keep)
{
    const QString dir = QDir(programDir).filePath(QStringLiteral("log"));
    if (!QDir().mkpath(dir))
        return false;
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    LogState &s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.fd >= 0)
            ::close(s.fd);
        s.path = QDir(dir).filePath(name + QStringLiteral(".log"));
        s.maxBytes = maxBytes;
        s.keep = keep;
        s.fd = openOwnerOnly(s.path);
        if (s.fd < 0) {
            s.path.clear();
            return false;
        }
    }
    QtMessageHandler previous = qInstallMessageHandler(handler);
    if (previous != handler)
        s.previous = previous;
    return true;
}

void LogFile::uninstall()
{
    LogState &s = state();
    qInstallMessageHandler(s.previous);
    s.previous = nullptr;
    QMutexLocker lock(&s.mutex);
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    s.path.clear();
}

QString LogFile::path()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.path;
}

} // namespace hs
