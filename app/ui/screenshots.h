#pragma once

#include <QStringList>

namespace hs {

struct AppEnv;
class TMainWinFrm;

// The hidden screenshot run: drives the real windows through a login with
// the account given in HENGSU_DEMO_USER / HENGSU_DEMO_PASSWORD, a new patient,
// a search and a reception, and writes PNG pictures of each step into the
// folder named by args[0]. Returns the program's exit code.
int RunScreenshots(const AppEnv &env, TMainWinFrm &mainWin, const QStringList &args);

} // namespace hs
