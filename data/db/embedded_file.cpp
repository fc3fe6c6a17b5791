#include "data/db/embedded_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hs {

namespace {

// The name the user sees: db/<file>.
QString shownName(const QString &path)
{
    return QStringLiteral("db/") + QFileInfo(path).fileName();
}

bool hasSqliteHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray magic("SQLite format 3\0", 16);
    return f.read(16) == magic;
}

} // namespace

QString EmbeddedFileProblem(const QString &path, const QString &engineError)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("缺少数据库文件 %1，请与服务商联系").arg(shownName(path));
    const QString damaged = QStringLiteral("数据库文件 %1 已损坏或为空，请与服务商联系").arg(shownName(path));
    if (!info.isFile() || info.size() == 0 || !hasSqliteHeader(path))
        return damaged;
    // A sound header over a damaged body. (A missing table in a sound file is
    // a statement's fault, not the file's.)
    static const char *const signs[] = {"malformed", "not a database", "file is encrypted",
                                        "disk image"};
    for (const char *sign : signs) {
        if (engineError.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return damaged;
    }

    if (!info.isReadable())
        return QStringLiteral("无法读取数据库文件 %1，请检查文件权限").arg(shownName(path));
    return {};
}

} // namespace hs
