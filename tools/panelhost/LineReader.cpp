/*
 * A thread polls standard input together with a wake-up pipe, which lets Stop end a wait that has
 * no input. The handler runs on that thread, so it must not call Stop, which joins it.
 */
#include "LineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

LineReader::~LineReader() { Stop(); }

bool LineReader::Start(Handler handler)
{
    // A running reader is refused before pipe2 could overwrite the descriptors it is using.
    if (m_thread.joinable() || pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    m_handler = std::move(handler);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void LineReader::Stop()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        while (write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    for (int& fd : m_wake) {
        if (fd >= 0)
            close(fd);
        // Marked closed, so a second Stop, such as the destructor's, does nothing.
        fd = -1;
    }
}

void LineReader::Run()
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Looked at before standard input, so a stop wins over waiting input and the handler gets
        // no end-of-input call.
        if (fds[1].revents)
            return;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_handler(std::move(line));
        }
    }
    // Text after the last newline still counts as a line.
    if (!pending.empty())
        m_handler(std::move(pending));
    m_handler(std::nullopt);
}
