#pragma once

#include <QLoggingCategory>

namespace hs {

// Warnings of the clinic administration (accounts, catalogue, sign-up).
// Never a password, hash or cipher text.
Q_DECLARE_LOGGING_CATEGORY(lcAdmin)

} // namespace hs
