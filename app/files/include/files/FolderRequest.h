#pragma once
// The request for another save folder (event 110). Its listeners answer only once the user has chosen, so it is
// raised on a thread of its own: the saving retries go on meanwhile, and a retry that succeeds withdraws it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class SaveHost;

class FolderRequest {
public:
    explicit FolderRequest(SaveHost& host) : m_host(host) {}
    // Withdraws an open request and waits for its listeners to return.
    ~FolderRequest();
    FolderRequest(const FolderRequest&) = delete;
    FolderRequest& operator=(const FolderRequest&) = delete;

    // Raises the request unless one is open; true when this call raised it.
    bool Open();
    // 2 while a request waits for its answer, else 0.
    std::uint32_t State() const { return m_state.load(); }
    // Tells the listeners that the open request needs no answer any more (once per request).
    void Withdraw();
    // Withdraws an open request and waits up to milliseconds for its listeners to return; false when they have
    // not (the request's thread then still runs and uses the host).
    bool End(unsigned long milliseconds);

private:
    void run();

    SaveHost& m_host;
    std::mutex m_lock;
    std::condition_variable m_answered;
    std::thread m_thread;
    std::atomic<std::uint32_t> m_state{0};
    bool m_withdrawn = false;  // the open request was withdrawn
};
