#pragma once

#include "data/db/message_sink.h"

namespace hs {

// Messages of the program: its own box, or the platform's standard dialog.
class MsgBoxSink final : public MessageSink
{
public:
    void showMessage(const QString &text, Kind kind = Kind::Program) override;
};

} // namespace hs
