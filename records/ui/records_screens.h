#pragma once

class QDir;

namespace hs {

class TMainWinFrm;

// Pictures of the visit list, the registration window with its match list and
// the record history (this year and last year) of a signed-in main window.
bool RecordsScreenshots(TMainWinFrm &mw, const QDir &dir);

} // namespace hs
