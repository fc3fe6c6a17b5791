#pragma once

#include <QString>

namespace hs {

class Cipher;
class Clock;
class MessageSink;
class TDMServer;

// What the record windows' logic works with: the data module, the cipher of
// phone and address, the clock, where messages go, and the signed-in clinic
// and user (every statement filters or stamps the clinic).
struct RecordsContext
{
    TDMServer *db = nullptr;
    const Cipher *cipher = nullptr;
    const Clock *clock = nullptr;
    MessageSink *sink = nullptr;
    QString shopId;
    QString userId;
};

} // namespace hs
