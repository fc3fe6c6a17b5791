#pragma once

#include <QString>

namespace hs {

// What an administration action ended with: whether it took effect and the
// message to show (empty: show nothing, e.g. when nothing needed saving or
// the data module has shown its own message already).
struct AdminOutcome
{
    bool ok = false;
    QString message;

    static AdminOutcome done(const QString &message = {}) { return {true, message}; }
    static AdminOutcome refused(const QString &message) { return {false, message}; }
};

} // namespace hs
