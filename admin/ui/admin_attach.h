#pragma once

namespace hs {

class TDpInfoFrm;
class TMainWinFrm;
class TSetParamFrm;
class TStatsFrm;
class TUptPwdFrm;

// Connects the clinic administration to the main window's menu:
// "中药/针灸价格设置" (N11) and "员工管理" (N7) open the settings window,
// "修改密码" (N2) the password dialog, "医疗机构" (N3) the clinic profile,
// "统计" (N13, for those who may see the clinic's reports) the statistics.
// Each window is created on first use and kept.
void AttachAdministration(TMainWinFrm &mw);

// The administration windows of a main window, created on first use.
TSetParamFrm *SetParamFrm(TMainWinFrm &mw);
TUptPwdFrm *UptPwdFrm(TMainWinFrm &mw);
TDpInfoFrm *DpInfoFrm(TMainWinFrm &mw);
TStatsFrm *StatsFrm(TMainWinFrm &mw);

} // namespace hs
