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

std::optional<int> parseArguments(QCommandLineParser &parser, const QString &command,
                                  const QStringList &args, Positional positional)
{
    if (!parser.parse(QStringList { QStringLiteral("hengsu-admin ") + command } + args)) {
        err(command + QStringLiteral(": ") + parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The usage line names the program and the command, not the binary's path.
        QString help = parser.helpText();
        const qsizetype eol = help.indexOf(QLatin1Char('\n'));
        const QString first = eol < 0 ? help : help.left(eol);
        const qsizetype options = first.indexOf(QStringLiteral(" ["));
        help.replace(0, options < 0 ? first.size() : options,
                     QStringLiteral("Usage: hengsu-admin ") + command);
        out(help);
        return 0;
    }
    // A command without arguments of its own refuses any.
    if (positional == Positional::None && !parser.positionalArguments().isEmpty()) {
        err(QStringLiteral("%1: unexpected argument '%2' (see hengsu-admin %1 --help)")
                .arg(command, parser.positionalArguments().first()));
        return 2;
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
