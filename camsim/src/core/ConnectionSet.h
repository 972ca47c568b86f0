#pragma once
// The connections a listener accepted, each served by its own thread. The set owns the descriptors: a thread's
// descriptor is closed only after its body returns, and shutdownAll() (unplug, stop) touches only descriptors
// still open, so no descriptor number is ever shut down after it was reused.
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace camsim {

class ConnectionSet {
public:
    ~ConnectionSet();
    void start(int fd, std::function<void(int fd)> body);
    void shutdownAll();  // wakes every connection thread; they end and close
    void joinAll();

private:
    struct Entry {
        int fd = -1;
        bool done = false;
        std::thread thread;
    };
    void reapLocked(std::list<Entry>& finished);
    std::mutex m_mutex;
    std::list<Entry> m_entries;
};

}  // namespace camsim
