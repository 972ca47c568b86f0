/*
 * Runs a thread per accepted descriptor and joins it later, either when a new connection starts or
 * in joinAll(). m_mutex guards the entry list and each done flag. Shutdown must precede joining,
 * because joinAll() empties the list that shutdownAll() walks.
 */
#include "ConnectionSet.h"

#include <sys/socket.h>
#include <unistd.h>

namespace camsim {

ConnectionSet::~ConnectionSet()
{
    shutdownAll();
    joinAll();
}

void ConnectionSet::reapLocked(std::list<Entry>& finished)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        auto next = std::next(it);
        if (it->done)
            finished.splice(finished.end(), m_entries, it);
        it = next;
    }
}

void ConnectionSet::start(int fd, std::function<void(int)> body)
{
    std::list<Entry> finished;
    {
        std::lock_guard lock(m_mutex);
        reapLocked(finished);
        m_entries.emplace_back();
        m_entries.back().fd = fd;
        Entry* entry = &m_entries.back();
        // The raw entry pointer stays valid because splice() and swap() move list nodes without
        // relocating them.
        entry->thread = std::thread([this, entry, fd, body = std::move(body)] {
            body(fd);
            std::lock_guard lock(m_mutex);
            ::close(fd);
            entry->done = true;
        });
    }
    for (auto& e : finished)
        e.thread.join();
}

void ConnectionSet::shutdownAll()
{
    std::lock_guard lock(m_mutex);
    for (auto& e : m_entries)
        if (!e.done)
            ::shutdown(e.fd, SHUT_RDWR);
}

void ConnectionSet::joinAll()
{
    std::list<Entry> all;
    {
        // Held only for the swap: a thread needs this mutex to finish, so joining under it would
        // deadlock.
        std::lock_guard lock(m_mutex);
        all.swap(m_entries);
    }
    for (auto& e : all)
        e.thread.join();
}

}  // namespace camsim
