#pragma once
// One open file descriptor, owned: closed when its owner goes, so that no way out of a scope leaks it.
#include <utility>

namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}  // -1 (a failed open) holds none
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it, to a call that takes it over.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the one held and holds fd instead.
    void reset(int fd = -1);
    // Closes it now: false when none was held or close failed, which after a write means it may not have reached
    // the file.
    bool close();

private:
    int m_fd = -1;
};

}  // namespace platform
