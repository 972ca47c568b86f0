/*
 * Runs one function at a time on a std::thread. Ending it raises a flag and then joins, so a body
 * that neither polls the flag nor returns blocks the caller.
 */
#include "Framework/Tool/Mac/CToolThreadForMac.h"

#include <system_error>

CToolThreadForMac::~CToolThreadForMac() { TerminateThread(); }

bool CToolThreadForMac::CreateThread(ThreadProc fn, void* arg)
{
    // A finished thread stays joinable until TerminateThread joins it, so a restart needs that
    // call first.
    if (fn == nullptr || m_thread.joinable())
        return false;
    m_fn = fn;
    m_arg = arg;
    m_stop = false;
    try {
        m_thread = std::thread([fn, arg] { fn(arg); });
    } catch (const std::system_error&) {
        m_fn = nullptr;
        m_arg = nullptr;
        return false;
    }
    return true;
}

bool CToolThreadForMac::TerminateThread()
{
    if (!m_thread.joinable())
        return false;
    m_stop = true;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // A body that ends its own thread cannot join itself.
        m_thread.detach();
        return true;
    }
    m_thread.join();
    return true;
}
