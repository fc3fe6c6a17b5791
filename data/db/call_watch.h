#pragma once

namespace hs {

// A call to the central server that gets no answer in time is cut off.
//
// The server ends a statement or lock wait that takes too long itself
// (statement and lock timeouts), and TCP keepalives notice a server machine
// that has gone. A server whose processes stand still (frozen, stopped) does
// neither: its machine still acknowledges every packet, so the desk would
// wait for ever. While a CallWatch lives, a watcher thread shuts the
// connection's socket down once `limitMs` has passed; the waiting call then
// returns with an error, the data module shows its network message and the
// next call connects afresh. A socket below 0 is not watched.
class CallWatch
{
public:
    CallWatch(int socket, int limitMs);
    ~CallWatch();
    CallWatch(const CallWatch &) = delete;
    CallWatch &operator=(const CallWatch &) = delete;

    // Whether the limit passed and the socket was shut down.
    bool cutOff() const;

private:
    long long m_id = 0;
};

} // namespace hs
