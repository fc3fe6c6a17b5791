#pragma once

#include <QStringList>

namespace hs::admin {

// One subcommand of hengsu-admin. Each lives in its own file and registers
// itself with HS_ADMIN_COMMAND; main() dispatches on the first argument.
// run() gets the arguments after the subcommand's name, prints its own
// --help, and returns the process exit code (0 success, 1 failure, 2 usage).
struct AdminCommand
{
    const char *name;
    const char *summary;
    int (*run)(const QStringList &args);
};

bool registerAdminCommand(const AdminCommand &command);
const QList<AdminCommand> &adminCommands();

// Text output in UTF-8 on stdout / stderr.
void out(const QString &text);
void err(const QString &text);

} // namespace hs::admin

#define HS_ADMIN_COMMAND(NAME, SUMMARY, FN) \
    static const bool hs_admin_registered_##FN = \
        ::hs::admin::registerAdminCommand({NAME, SUMMARY, FN});
