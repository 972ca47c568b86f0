// The transaction engine against a scripted device: transaction numbering, late answers after a time-out,
// answers that fit no transaction, Device Busy retries and data beyond the caller's buffer. A real camera cannot
// be made to answer late or out of turn, so the device side here is a script.
#include <gtest/gtest.h>

#include <deque>

#include "engine/Session.h"
#include "ktl/KTLErrors.h"
#include "ptp/Codes.h"

using namespace ktl;

namespace {

// One thing the device does when the engine waits for a phase. bytes matters for Data and code for
// Response; Silence uses neither.
struct Step {
    enum Kind { Data, Response, Silence } kind;
    std::uint32_t transactionId = 0;
    std::uint16_t code = ptp::rc::OK;
    std::vector<std::uint8_t> bytes;
};

Step response(std::uint32_t tid, std::uint16_t code = ptp::rc::OK) { return Step{Step::Response, tid, code, {}}; }
Step data(std::uint32_t tid, std::vector<std::uint8_t> bytes) { return Step{Step::Data, tid, 0, std::move(bytes)}; }
Step silence() { return Step{Step::Silence, 0, 0, {}}; }

// Plays the script one step per nextPhase() call. It keeps references to the script and the sent
// list, so a test can add steps and read identifiers after the session has taken the link. Both
// must outlive it.
class ScriptedLink : public Link {
public:
    ScriptedLink(std::deque<Step>& script, std::vector<std::uint32_t>& sent) : m_script(script), m_sent(sent) {}
    int sendRequest(const RequestPhase& r, const Deadline&) override
    {
        if (m_broken)
            return KTL_ERR_DEVICE_LOST;
        // Recorded before any answer, so requests that later time out are counted too.
        m_sent.push_back(r.transactionId);
        return KTL_ERR_NONE;
    }
    int sendData(std::uint16_t, std::uint32_t, std::span<const std::uint8_t>, const Deadline&) override
    {
        return KTL_ERR_NONE;
    }
    int nextPhase(PhaseStart& phase, const Deadline&) override
    {
        // An empty script reports a lost device at once, so a test with too few steps fails
        // instead of waiting.
        if (m_broken || m_script.empty())
            return KTL_ERR_DEVICE_LOST;
        Step s = m_script.front();
        m_script.pop_front();
        // The time-out is returned without waiting, and the step is used up. The link is not
        // broken by it: whether to cut it is the engine's decision.
        if (s.kind == Step::Silence)
            return KTL_ERR_TIMEOUT;
        if (s.kind == Step::Data) {
            m_data = s.bytes;
            m_pos = 0;
            phase = PhaseStart{PhaseStart::Data, s.transactionId, 0, {}, s.bytes.size()};
        } else {
            phase = PhaseStart{PhaseStart::Response, s.transactionId, s.code, {}, std::nullopt};
        }
        return KTL_ERR_NONE;
    }
    int readData(std::uint8_t* dst, std::size_t max, std::size_t& got, bool& end, const Deadline&) override
    {
        // Ten bytes arrive as 7 and then 3 if the caller has room, so the engine must loop until
        // end is set and not rely on one read.
        got = std::min<std::size_t>({max, m_data.size() - m_pos, 7});  // small pieces, as a stream may give them
        std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(m_pos), got, dst);
        m_pos += got;
        // Set together with the last piece; no empty read follows it.
        end = m_pos == m_data.size();
        return KTL_ERR_NONE;
    }
    void setEventHandler(EventHandler) override {}
    void shutdown() override { m_broken = true; }
    bool broken() const override { return m_broken; }

private:
    std::deque<Step>& m_script;
    std::vector<std::uint32_t>& m_sent;
    std::vector<std::uint8_t> m_data;
    std::size_t m_pos = 0;
    bool m_broken = false;
};

struct Engine : ::testing::Test {
    std::deque<Step> script;
    std::vector<std::uint32_t> sent;
    // Declared after script and sent, so it is destroyed before them and the link's references
    // stay valid.
    Session session{std::make_unique<ScriptedLink>(script, sent)};

    // The return value tells whether the transaction was carried through. The device's own verdict
    // is in the reply, so a refusal such as DeviceBusy still returns 0.
    int run(std::uint16_t code, DataSink* in = nullptr, Reply* out = nullptr)
    {
        Reply reply;
        int err = session.transact(Operation{code, {1}}, nullptr, in, reply, Deadline::afterMs(1000));
        if (out)
            *out = reply;
        return err;
    }
    void openSession()
    {
        // The answer must be queued before the request runs. OpenSession itself still has
        // identifier 0, and the next operation gets 1.
        script.push_back(response(0));
        ASSERT_EQ(run(ptp::op::OpenSession), 0);
    }
};

}  // namespace

TEST_F(Engine, TransactionIdentifiersFollowTheSession)
{
    script.push_back(response(0));
    EXPECT_EQ(run(ptp::op::GetDeviceInfo), 0);
    openSession();
    for (std::uint32_t tid : {1u, 2u, 3u})
        script.push_back(response(tid));
    EXPECT_EQ(run(ptp::op::GetStorageIDs), 0);
    EXPECT_EQ(run(ptp::op::GetStorageIDs), 0);
    EXPECT_EQ(run(ptp::op::CloseSession), 0);
    script.push_back(response(0));
    EXPECT_EQ(run(ptp::op::GetDeviceInfo), 0);
    // Two requests before the session is open, three inside it with CloseSession as the last, then
    // 0 again.
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{0, 0, 1, 2, 3, 0}));
}

TEST_F(Engine, LateAnswerAfterATimeOutIsSkipped)
{
    openSession();
    script.push_back(silence());
    std::vector<std::uint8_t> received;
    // The same sink serves both calls. A late 9, 9, 9 that was stored instead of skipped would
    // show up in front of the real data.
    DataSink sink = DataSink::intoVector(received, 1000);
    EXPECT_EQ(run(ptp::op::GetObjectHandles, &sink), KTL_ERR_TIMEOUT);
    // The late data and response of transaction 1 come before the answer to transaction 2.
    script.push_back(data(1, {9, 9, 9}));
    script.push_back(response(1));
    script.push_back(data(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    script.push_back(response(2));
    ASSERT_EQ(run(ptp::op::GetObjectHandles, &sink), 0);
    EXPECT_EQ(received, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(Engine, TimeOutOutsideASessionOrAStrayAnswerCutsTheLink)
{
    script.push_back(silence());
    EXPECT_EQ(run(ptp::op::GetDeviceInfo), KTL_ERR_TIMEOUT);
    // Outside a session this would fit the second request perfectly. The lost-device result shows
    // that it is not accepted after the time-out.
    script.push_back(response(0));
    EXPECT_EQ(run(ptp::op::GetDeviceInfo), KTL_ERR_DEVICE_LOST) << "identifier 0 cannot tell a late answer apart";
}

TEST_F(Engine, AnswerToNoTransactionIsAProtocolError)
{
    openSession();
    // The running transaction is 1. Identifier 7 has not been given out yet, so it cannot be a
    // late answer and is not skipped.
    script.push_back(response(7));
    EXPECT_EQ(run(ptp::op::GetStorageIDs), KTL_ERR_PROTOCOL);
    EXPECT_EQ(run(ptp::op::GetStorageIDs), KTL_ERR_DEVICE_LOST);
}

TEST_F(Engine, DeviceBusyRetriedWithinItsTimeOut)
{
    openSession();
    script.push_back(response(1, ptp::rc::DeviceBusy));
    Reply reply;
    EXPECT_EQ(run(ptp::op::InitiateCapture, nullptr, &reply), 0);
    EXPECT_EQ(reply.code, ptp::rc::DeviceBusy) << "not retried unless asked";

    session.setBusyRetry(1, 500);
    // Each retry is a new transaction with its own identifier: 2 and 3 are busy, 4 succeeds. The
    // caller sees just the last reply.
    script.push_back(response(2, ptp::rc::DeviceBusy));
    script.push_back(response(3, ptp::rc::DeviceBusy));
    script.push_back(response(4, ptp::rc::OK));
    EXPECT_EQ(run(ptp::op::InitiateCapture, nullptr, &reply), 0);
    EXPECT_EQ(reply.code, ptp::rc::OK);
    EXPECT_EQ(sent.back(), 4u);
}

TEST_F(Engine, DataBeyondTheBufferIsCountedAndDropped)
{
    openSession();
    std::vector<std::uint8_t> bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    script.push_back(data(1, bytes));
    script.push_back(response(1));
    std::uint8_t buffer[40 + 8];
    // The 8 bytes behind the 40 are a guard. The data runs from 0 to 99 and does not contain 0xA5
    // (165), so any write past the limit would be visible.
    std::fill(std::begin(buffer), std::end(buffer), 0xA5);
    DataSink sink = DataSink::intoBuffer(buffer, 40);
    // Overflow is no error here. The other 60 bytes are still read from the link, since the
    // response comes after them.
    ASSERT_EQ(run(ptp::op::GetObject, &sink), 0);
    EXPECT_EQ(sink.stored(), 40u);
    EXPECT_EQ(sink.received(), 100u);
    EXPECT_TRUE(sink.overflowed());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 40, buffer));
    EXPECT_TRUE(std::all_of(buffer + 40, std::end(buffer), [](std::uint8_t b) { return b == 0xA5; }));
}
