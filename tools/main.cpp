/*
 * Dispatches the hengsu-admin command line to one of the commands held in a shared registry.
 * Commands enter through registerAdminCommand and must be there before main searches. main takes
 * the first argument as the name, hands the remaining ones to the matching command and returns its
 * result as the exit status. A missing or unknown name prints the usage text and gives 2.
 */
#include "tools/admin_command.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace hs::admin {

static QList<AdminCommand> &registry()
{
    // Built on the first call, so registration also works from static initialisers that run before
    // main.
    static QList<AdminCommand> commands;
    return commands;
}

bool registerAdminCommand(const AdminCommand &command)
{
    registry().append(command);
    return true;
}

const QList<AdminCommand> &adminCommands()
{
    return registry();
}

void out(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void err(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace hs::admin

static void usage()
{
    using namespace hs::admin;
    QList<AdminCommand> commands = adminCommands();
    // Sorts a copy; the registry keeps registration order, and in main the first matching name
    // wins.
    std::sort(commands.begin(), commands.end(), [](const auto &a, const auto &b) {
        return qstrcmp(a.name, b.name) < 0;
    });
    out(QStringLiteral("usage: hengsu-admin COMMAND [--dir PATH] [options]\n\ncommands:"));
    for (const auto &c : commands)
        out(QStringLiteral("  %1  %2").arg(QString::fromUtf8(c.name), -16).arg(QString::fromUtf8(c.summary)));
    out(QStringLiteral("\n'hengsu-admin COMMAND --help' describes one command."));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hengsu-admin"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const auto &c : hs::admin::adminCommands()) {
        if (name == QLatin1String(c.name))
            return c.run(args);
    }
    hs::admin::err(QStringLiteral("hengsu-admin: unknown command '%1'").arg(name));
    usage();
    return 2;
}
