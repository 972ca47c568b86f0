#pragma once
// An accept loop on a listening socket, woken through a pipe so that it stops without closing the socket under
// a blocked accept().
#include <functional>
#include <thread>

namespace camsim {

class Listener {
public:
    ~Listener() { stop(); }
    // Takes ownership of listenFd; onAccept receives each accepted descriptor.
    bool start(int listenFd, std::function<void(int fd)> onAccept);
    void stop();
    bool running() const { return m_listenFd >= 0; }

private:
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

}  // namespace camsim
