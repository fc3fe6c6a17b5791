#pragma once

#include <QLoggingCategory>

namespace hs {

// Warnings and errors of the download, the install and its recovery.
Q_DECLARE_LOGGING_CATEGORY(lcRenova)

} // namespace hs
