/*
 * Runs PTP transactions over a link, one at a time. transact waits for its turn and calls runOnce,
 * again if the device is busy; runOnce sends the request and any data, then reads phases until the
 * response, with readDataPhase moving incoming data to the sink. Timed-out transactions are
 * counted, so that their late answers can be dropped and not taken for the current one. Events
 * reach the callback under a mutex separate from the turn and can arrive while a transaction runs.
 */
#include "engine/Session.h"

#include <thread>

#include "ktl/KTLErrors.h"
#include "ptp/Codes.h"

namespace ktl {

namespace {
constexpr std::size_t kDiscardChunk = 64 * 1024;
}

Session::Session(std::unique_ptr<Link> link) : m_link(std::move(link))
{
    // The handler keeps this, so the session must stay at its address for as long as the link can
    // deliver events.
    m_link->setEventHandler([this](const EventRecord& e) { onEvent(e); });
}

Session::~Session()
{
    m_link->shutdown();
    m_link.reset();  // the link's threads end before the callback state goes
}

// Takes no turn, so it can cut off a transaction that another thread is waiting in.
void Session::shutdown() { m_link->shutdown(); }

void Session::setEventCallback(KTL_PTP_EVENT_CALLBACK callback, unsigned user, const void* handle)
{
    std::lock_guard lock(m_callbackMutex);
    m_callback = callback;
    m_callbackUser = user;
    m_handle = handle;
}

void Session::resetEventCallback()
{
    // Taking the lock also waits for a callback that is running now.
    std::lock_guard lock(m_callbackMutex);
    m_callback = nullptr;
}

// A transaction already in its retry loop keeps its old time limit but picks up the new interval
// at its next wait.
void Session::setBusyRetry(unsigned intervalMs, unsigned timeoutMs)
{
    m_busyIntervalMs = intervalMs;
    m_busyTimeoutMs = timeoutMs;
}

void Session::onEvent(const EventRecord& e)
{
    std::lock_guard lock(m_callbackMutex);
    if (!m_callback)
        return;
    // This array lives only for the call; a callback that needs the values later has to copy them.
    std::vector<unsigned> params(e.params.begin(), e.params.end());
    m_callback(m_handle, e.code, params.data(), static_cast<unsigned>(params.size()), m_callbackUser);
}

// The turn is a flag, not a held mutex, so waiting for it can end at the deadline and the mutex is
// free during input and output.
bool Session::acquireTurn(const Deadline& deadline)
{
    std::unique_lock lock(m_turnMutex);
    auto free = [this] { return !m_turnTaken; };
    if (deadline.infinite())
        m_turnFree.wait(lock, free);
    else if (!m_turnFree.wait_until(lock, deadline.end(), free))
        return false;
    m_turnTaken = true;
    return true;
}

void Session::releaseTurn()
{
    {
        std::lock_guard lock(m_turnMutex);
        m_turnTaken = false;
    }
    m_turnFree.notify_one();
}

int Session::transact(const Operation& op, std::span<const std::uint8_t>* out, DataSink* in, Reply& reply,
                      const Deadline& deadline)
{
    if (!acquireTurn(deadline))
        return KTL_ERR_TIMEOUT;
    struct Release {
        Session* s;
        ~Release() { s->releaseTurn(); }
    } release{this};

    // Counted from here, after the turn was won, so queueing behind other transactions uses up
    // none of the retry time.
    const unsigned retryMs = m_busyTimeoutMs;
    const auto retryEnd = Deadline::Clock::now() + std::chrono::milliseconds(retryMs);
    for (;;) {
        // Clears what a busy attempt left behind, so its data cannot mix with that of the next.
        reply = Reply{};
        if (in)
            in->reset();
        int err = runOnce(op, out, in, reply, deadline);
        if (err || reply.code != ptp::rc::DeviceBusy || retryMs == 0)
            return err;
        auto interval = std::chrono::milliseconds(m_busyIntervalMs.load());
        auto wake = Deadline::Clock::now() + interval;
        // With an interval of 200 ms, a timeout of 500 ms and instant answers, attempts start near
        // 0, 200 and 400 ms; the next would fall at 600, so the third busy answer is returned.
        if (wake >= retryEnd || (!deadline.infinite() && wake >= deadline.end()))
            return err;  // the busy answer stands
        std::this_thread::sleep_until(wake);
    }
}

int Session::runOnce(const Operation& op, std::span<const std::uint8_t>* out, DataSink* in, Reply& reply,
                     const Deadline& deadline)
{
    if (m_link->broken())
        return KTL_ERR_DEVICE_LOST;
    std::uint32_t tid = 0;
    if (op.code != ptp::op::OpenSession && m_ptpSessionOpen) {
        tid = m_nextTransactionId;
        // Skips 0 and 0xFFFFFFFF: 0xFFFFFFFE is followed by 1.
        m_nextTransactionId = tid >= 0xFFFFFFFEu ? 1 : tid + 1;
    }
    m_lastTransactionId = tid;
    reply.transactionId = tid;

    // The pointer decides whether a data phase is sent, not the size: an empty span still makes
    // one of zero bytes.
    if (int err = m_link->sendRequest(RequestPhase{op.code, tid, op.params, out != nullptr}, deadline))
        return err;
    if (out) {
        if (int err = m_link->sendData(op.code, tid, *out, deadline))
            return err;
    }
    for (;;) {
        PhaseStart phase;
        int err = m_link->nextPhase(phase, deadline);
        if (err == KTL_ERR_TIMEOUT && !m_link->broken()) {
            // Inside a session a late answer can be told apart by its transaction identifier; outside one every
            // identifier is 0, so the connection cannot be trusted any more.
            if (tid != 0)
                ++m_staleTransactions;
            else
                m_link->shutdown();
            return err;
        }
        if (err)
            return err;
        if (phase.transactionId != tid) {
            // Another identifier is accepted only while a timed-out transaction is outstanding.
            // Its data is read and thrown away, and its response lowers the count.
            if (m_staleTransactions == 0) {
                m_link->shutdown();
                return KTL_ERR_PROTOCOL;
            }
            if (phase.kind == PhaseStart::Data) {
                if (int e = readDataPhase(phase, nullptr, deadline))
                    return e;
            } else {
                --m_staleTransactions;
            }
            continue;
        }
        if (phase.kind == PhaseStart::Data) {
            if (out) {
                m_link->shutdown();  // data both ways in one transaction
                return KTL_ERR_PROTOCOL;
            }
            if (int e = readDataPhase(phase, in, deadline))
                return e;
            continue;
        }
        // A response other than OK is no error at this level; the caller has to check reply.code.
        reply.arrived = true;
        reply.code = phase.code;
        reply.params = std::move(phase.params);
        if (op.code == ptp::op::OpenSession && reply.code == ptp::rc::OK) {
            m_ptpSessionOpen = true;
            m_sessionId = op.params.empty() ? 0 : op.params[0];
            m_nextTransactionId = 1;
            m_staleTransactions = 0;
        } else if (op.code == ptp::op::CloseSession &&
                   (reply.code == ptp::rc::OK || reply.code == ptp::rc::SessionNotOpen)) {
            // SessionNotOpen has the same effect as OK: the device holds no session either way.
            m_ptpSessionOpen = false;
            m_staleTransactions = 0;
        }
        return KTL_ERR_NONE;
    }
}

int Session::readDataPhase(const PhaseStart& phase, DataSink* in, const Deadline& deadline)
{
    std::uint64_t announced = phase.dataLength.value_or(0);
    std::uint64_t seen = 0;
    std::vector<std::uint8_t> discard;
    for (;;) {
        std::span<std::uint8_t> room;
        // The announced length is only a hint for the sink. If it is missing or already exceeded,
        // the hint is 0 and not a wrapped difference.
        if (in)
            room = in->space(announced > seen ? announced - seen : 0);
        // Without room the data must still be taken off the link, or the response behind it could
        // not be read.
        bool dropping = room.empty();
        if (dropping) {
            if (discard.empty())
                discard.resize(kDiscardChunk);
            room = discard;
        }
        std::size_t got = 0;
        bool end = false;
        if (int err = m_link->readData(room.data(), room.size(), got, end, deadline))
            return err;
        seen += got;
        if (in) {
            if (dropping)
                in->drop(got);
            else
                in->commit(got);
        }
        if (end)
            break;
    }
    // Reached only once the whole phase has arrived; after a link error the sink is left
    // unfinished.
    if (in)
        in->finish();
    return KTL_ERR_NONE;
}

}  // namespace ktl
