#include "tools/admin_options.h"

#include "tools/admin_command.h"

#include "data/schema/installation.h"

#include <QDir>
#include <QFileInfo>

namespace hs::admin {

QCommandLineOption programDirOption()
{
    return { QStringLiteral("dir"), QStringLiteral("Program folder (default: the current folder)."),
        QStringLiteral("PATH") };
}

std::optional<int> parseArguments(
    QCommandLineParser &parser, const QString &command, const QStringList &args)
{
    if (!parser.parse(QStringList { QStringLiteral("hengsu-admin ") + command } + args)) {
        err(command + QStringLiteral(": ") + parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out(parser.helpText());
        return 0;
    }
    return std::nullopt;
}

QString programDir(const QCommandLineParser &parser)
{
    const QString dir = parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir"))
                                                            : QDir::currentPath();
    return QFileInfo(dir).absoluteFilePath();
}

bool loadInstallation(
    const QCommandLineParser &parser, const QString &command, InstallSettings *settings)
{
    QString error;
    if (loadInstallationSettings(programDir(parser), settings, &error))
        return true;
    err(command + QStringLiteral(": ") + error);
    return false;
}

} // namespace hs::admin
