#pragma once

#include <QStringList>

class QDir;
class QWidget;

namespace hs {

struct AppEnv;
class TMainWinFrm;

// The picture run of hengsu-screens: drives the real windows through a login with
// the account given in HENGSU_DEMO_USER / HENGSU_DEMO_PASSWORD, a new patient,
// a search and a reception, and writes PNG pictures of each step into the
// folder named by args[0]. Returns the program's exit code.
int RunScreenshots(const AppEnv &env, TMainWinFrm &mainWin, const QStringList &args);

// For every part's pictures: lets the windows draw for `ms` milliseconds, and
// writes a widget as dir/name (PNG), saying on standard error what was written.
void SettleScreens(int ms = 200);
bool SaveScreen(QWidget *w, const QDir &dir, const QString &name);

} // namespace hs
