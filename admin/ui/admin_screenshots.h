#pragma once

#include <QStringList>

namespace hs {

struct AppEnv;
class TMainWinFrm;

// Pictures of the administration windows for the screenshot run, after its
// sign-in: the three settings pages, the catalogue entry, clinic profile and
// password dialogs, and the sign-up window, written into the folder args[0].
// Returns the program's exit code.
int RunAdminScreenshots(const AppEnv &env, TMainWinFrm &mw, const QStringList &args);

} // namespace hs
