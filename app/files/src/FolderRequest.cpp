/*
 * Runs one folder request at a time on its own thread: m_state goes to 2 in Open and back to 0
 * once the listeners have returned. m_lock guards both flags but is not held while an event is
 * raised, because run needs it to report the answer.
 */
#include "files/FolderRequest.h"

#include <chrono>
#include <system_error>

#include "files/ReceivedFileSaver.h"
#include "host/Log.h"

namespace {

constexpr std::uint32_t kOutstanding = 2;

}  // namespace

FolderRequest::~FolderRequest()
{
    if (!m_thread.joinable())
        return;
    Withdraw();
    m_thread.join();
}

bool FolderRequest::Open()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_state.load() == kOutstanding)
        return false;
    // Joining under m_lock cannot deadlock: run takes the lock for the last time to set the state
    // to 0, which was just seen here.
    if (m_thread.joinable())
        m_thread.join();  // answered: its thread has returned or is about to
    m_state = kOutstanding;
    m_withdrawn = false;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        // Without the reset to 0 the state would stay outstanding and every later Open would be
        // refused.
        host::log("cannot ask for a save folder: %s", e.what());
        m_state = 0;
        return false;
    }
    return true;
}

void FolderRequest::run()
{
    m_host.SendSaveEvent(SAVE_EVENT_ASK_FOLDER);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_state = 0;
    }
    m_answered.notify_all();
}

void FolderRequest::Withdraw()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_state.load() != kOutstanding || m_withdrawn)
            return;
        m_withdrawn = true;
    }
    m_host.SendSaveEvent(SAVE_EVENT_FOLDER_REQUEST_WITHDRAWN);
}

bool FolderRequest::End(unsigned long milliseconds)
{
    Withdraw();
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_answered.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return m_state.load() == 0; }))
        return false;
    if (m_thread.joinable())
        m_thread.join();
    return true;
}
