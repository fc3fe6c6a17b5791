#pragma once

#include <QString>

namespace hs {

// This build's program version ("1.0.0"): what an installation, a backup and
// the update check record and compare.
QString programVersion();

} // namespace hs
