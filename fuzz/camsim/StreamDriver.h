#pragma once
// Feeds one fuzz input to a connection handler through a socket pair: the input is written and the writing side
// shut, so the handler reads it to its end; whatever it answers is drained so that it never blocks.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>

template <typename Serve>
void driveConnection(const std::uint8_t* data, std::size_t size, Serve serve)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    std::thread feeder([fd = fds[0], data, size] {
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        shutdown(fd, SHUT_WR);
        char sink[65536];
        while (recv(fd, sink, sizeof sink, 0) > 0) {
        }
    });
    serve(fds[1]);
    shutdown(fds[1], SHUT_RDWR);
    feeder.join();
    close(fds[0]);
    close(fds[1]);
}
