#pragma once

#include "records/core/records_context.h"

namespace hs {

class TMainWinFrm;

// The services and sign-in of the main window as the record logic takes them.
RecordsContext RecordsContextOf(const TMainWinFrm &mw);

} // namespace hs
