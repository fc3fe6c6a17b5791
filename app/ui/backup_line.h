#pragma once

#include <functional>

class QLabel;

namespace hs {

class AutoBackup;
class TMainWinFrm;

// The main window's backup line below the program's name in the top bar: the
// progress of a running backup, then the warning when the last good backup
// is older than a week or the last one failed (empty otherwise). Returns the
// label (lblBackup).
QLabel *AttachBackupLine(TMainWinFrm &mainWin, AutoBackup &backup);

// At the end of the program: runs the day's backup when it is due (or waits
// for one still running), showing a small window with its progress line, and
// calls `done` when it has finished; calls `done` at once otherwise.
void BackUpBeforeEnd(AutoBackup &backup, const std::function<void()> &done);

} // namespace hs
