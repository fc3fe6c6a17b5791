#pragma once

namespace hs {

class TMainWinFrm;

// Docks every subsystem into the main window (consultation, prescriptions,
// visit save and printing, records, administration) and connects them with
// one another: the result pane opens the formula panel, Apply adds its
// syndrome chip, a treatment set adds its disease, the prescriptions read the
// visit's chips. The program and the whole-visit tests call it once.
void AttachWorkstation(TMainWinFrm &mw);

} // namespace hs
