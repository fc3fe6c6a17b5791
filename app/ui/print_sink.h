#pragma once

#include "data/db/message_sink.h"

#include <cstdio>

namespace hs {

// Messages written to standard error instead of shown: for unattended runs.
class PrintSink final : public MessageSink
{
public:
    void showMessage(const QString &text, Kind = Kind::Program) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

} // namespace hs
