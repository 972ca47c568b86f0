#pragma once
// A file-size limit for the process while the object lives: writes past it fail part-way, as on a full disk.
#include <signal.h>
#include <sys/resource.h>

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_old;
        small.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit() { lift(); }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    bool isSet() const { return m_set; }
    void lift()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit m_old{};
    bool m_set = false;
};
