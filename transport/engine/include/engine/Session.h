#pragma once
// The transaction engine of one connection to a device: one transaction at a time (callers on any thread wait
// their turn within their own time-out), transaction identifiers as PTP numbers them, the data phase streamed
// into the caller's sink, Device Busy retries, and the event callback.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/DataSink.h"
#include "engine/Deadline.h"
#include "engine/Link.h"
#include "ktl/KTLFunctions.h"

namespace ktl {

struct Operation {
    std::uint16_t code = 0;
    std::vector<std::uint32_t> params;
};

struct Reply {
    bool arrived = false;  // a response was read (code and params are valid)
    std::uint32_t transactionId = 0;
    std::uint16_t code = 0;
    std::vector<std::uint32_t> params;
};

class Session {
public:
    explicit Session(std::unique_ptr<Link> link);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One transaction. out (when given) is sent as the data phase to the device; a data phase from the device
    // goes to in (or is dropped when in is null). Result 0 when a response arrived (whatever its code), else the
    // module's error number.
    int transact(const Operation& op, std::span<const std::uint8_t>* out, DataSink* in, Reply& reply,
                 const Deadline& deadline);

    // Operations outside a session use transaction identifier 0; OpenSession starts numbering at 1.
    bool ptpSessionOpen() const { return m_ptpSessionOpen; }
    std::uint32_t sessionId() const { return m_sessionId; }
    std::uint32_t lastTransactionId() const { return m_lastTransactionId; }

    void setEventCallback(KTL_PTP_EVENT_CALLBACK callback, unsigned user, const void* handle);
    void resetEventCallback();
    void setBusyRetry(unsigned intervalMs, unsigned timeoutMs);

    // Cuts the connection; a transaction in progress on another thread ends with KTL_ERR_DEVICE_LOST.
    void shutdown();

private:
    int runOnce(const Operation& op, std::span<const std::uint8_t>* out, DataSink* in, Reply& reply,
                const Deadline& deadline);
    int readDataPhase(const PhaseStart& phase, DataSink* in, const Deadline& deadline);
    void onEvent(const EventRecord& e);

    // Whose turn it is on the link: a caller waits for it within its own time-out. (A flag under a mutex and a
    // condition variable rather than a timed mutex, whose timed lock the thread checker cannot follow.)
    bool acquireTurn(const Deadline& deadline);
    void releaseTurn();

    std::unique_ptr<Link> m_link;
    std::mutex m_turnMutex;
    std::condition_variable m_turnFree;
    bool m_turnTaken = false;
    bool m_ptpSessionOpen = false;
    std::uint32_t m_sessionId = 0;
    std::uint32_t m_nextTransactionId = 1;
    std::uint32_t m_lastTransactionId = 0;
    // Transactions of this session that timed out while the link stayed in step; their late phases are skipped.
    unsigned m_staleTransactions = 0;

    std::recursive_mutex m_callbackMutex;  // a callback may reset or replace itself
    KTL_PTP_EVENT_CALLBACK m_callback = nullptr;
    unsigned m_callbackUser = 0;
    const void* m_handle = nullptr;

    std::atomic<unsigned> m_busyIntervalMs{0};
    std::atomic<unsigned> m_busyTimeoutMs{0};
};

}  // namespace ktl
