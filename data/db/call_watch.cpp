#include "data/db/call_watch.h"

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace hs {

namespace {

using Clock = std::chrono::steady_clock;

struct Watched
{
    int socket = -1;
    Clock::time_point deadline;
    bool cut = false;
};

// The watcher lives for the whole process (never destroyed, so no static
// destructor can end it while a call is still being watched).
class Watcher
{
public:
    static Watcher &instance()
    {
        static Watcher *watcher = new Watcher;
        return *watcher;
    }

    long long add(int socket, int limitMs)
    {
        std::lock_guard lock(m_mutex);
        const long long id = ++m_next;
        m_watched[id] = { socket, Clock::now() + std::chrono::milliseconds(limitMs), false };
        m_wake.notify_one();
        return id;
    }

    // Removes the entry; true when its socket had been cut off. The socket
    // is shut down only while its entry is here, i.e. while the call that
    // owns it is still waiting: never a socket reused meanwhile.
    bool remove(long long id)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_watched.find(id);
        if (it == m_watched.end())
            return false;
        const bool cut = it->second.cut;
        m_watched.erase(it);
        return cut;
    }

    bool isCut(long long id)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_watched.find(id);
        return it != m_watched.end() && it->second.cut;
    }

private:
    Watcher()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto &[id, w] : m_watched) {
                if (w.cut)
                    continue;
                if (w.deadline <= now) {
                    ::shutdown(w.socket, SHUT_RDWR);
                    w.cut = true;
                } else if (w.deadline < next) {
                    next = w.deadline;
                }
            }
            if (next == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<long long, Watched> m_watched;
    long long m_next = 0;
};

} // namespace

CallWatch::CallWatch(int socket, int limitMs)
{
    if (socket >= 0)
        m_id = Watcher::instance().add(socket, limitMs);
}

CallWatch::~CallWatch()
{
    if (m_id)
        Watcher::instance().remove(m_id);
}

bool CallWatch::cutOff() const
{
    return m_id && Watcher::instance().isCut(m_id);
}

} // namespace hs
