/*
 * Carries PTP transactions over a byte channel as length-prefixed containers. sendRequest opens a
 * transaction, sendData may follow, then nextPhase reports each incoming data or response phase,
 * and readData must drain a data phase before nextPhase is called again. Events met between
 * phases, or raised by the channel itself, go to one handler. A failure that may leave the byte
 * stream out of step marks the link broken for good, after which new requests return
 * KTL_ERR_DEVICE_LOST.
 */
#include "engine/ContainerLink.h"

#include "ktl/KTLErrors.h"
#include "ptp/ByteReader.h"
#include "ptp/Container.h"

namespace ktl {

namespace {
// PTP allows five 32-bit parameters, so a 20-byte payload passes the check in nextPhase while 24
// bytes are refused.
constexpr std::size_t kMaxParamsBytes = 5 * 4;
}

ContainerLink::ContainerLink(std::unique_ptr<MessageChannel> channel) : m_channel(std::move(channel))
{
    m_channel->setEventHandler([this](const EventRecord& e) { deliver(e); });
}

ContainerLink::~ContainerLink()
{
    m_channel->shutdown();
    m_channel.reset();  // a channel's own threads stop before the handler they call goes away
}

void ContainerLink::setEventHandler(EventHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_handler = std::move(handler);
}

void ContainerLink::deliver(const EventRecord& e)
{
    // The lock is held through the call, so setEventHandler from another thread returns only once
    // a running handler has finished.
    std::lock_guard lock(m_handlerMutex);
    if (m_handler)
        m_handler(e);
}

void ContainerLink::shutdown()
{
    m_broken = true;
    m_channel->shutdown();
}

int ContainerLink::fail(int err)
{
    // abandon needs a channel that still works, so it comes before shutdown and is skipped once
    // the link is broken or the device is gone.
    if (m_inTransaction && !m_broken && err != KTL_ERR_DEVICE_LOST)
        m_channel->abandon(m_transactionId);
    m_inTransaction = false;
    m_broken = true;
    m_channel->shutdown();
    return err;
}

int ContainerLink::read(void* dst, std::size_t n, const Deadline& deadline, bool atBoundary)
{
    std::size_t got = 0;
    int err = m_channel->read(dst, n, deadline, got);
    if (err == KTL_ERR_NONE)
        return err;
    if (err == KTL_ERR_TIMEOUT && atBoundary && got == 0)
        return err;  // nothing of the next container has been read: still in step
    return fail(err);
}

int ContainerLink::sendRequest(const RequestPhase& request, const Deadline& deadline)
{
    if (m_broken)
        return KTL_ERR_DEVICE_LOST;
    auto container = ptp::encodeParamsContainer(ptp::ContainerType::Command,
                                                ptp::Transaction{request.code, request.transactionId, request.params});
    // Set before the write, so that a write failing halfway still lets fail() abandon this
    // transaction.
    m_inTransaction = true;
    m_transactionId = request.transactionId;
    int err = m_channel->write(container, {}, deadline);
    return err ? fail(err) : err;
}

int ContainerLink::sendData(std::uint16_t code, std::uint32_t transactionId, std::span<const std::uint8_t> data,
                            const Deadline& deadline)
{
    if (m_broken)
        return KTL_ERR_DEVICE_LOST;
    // Summed in 64 bits because the header's length field has only 32; an oversized payload is
    // refused before a byte is sent, leaving the link unbroken.
    std::uint64_t total = ptp::kContainerHeaderSize + static_cast<std::uint64_t>(data.size());
    if (total > 0xFFFFFFFFu)
        return KTL_ERR_INVALID_ARGUMENT;
    ptp::ContainerHeader h;
    h.length = static_cast<std::uint32_t>(total);
    h.type = ptp::ContainerType::Data;
    h.code = code;
    h.transactionId = transactionId;
    std::uint8_t head[ptp::kContainerHeaderSize];
    h.encode(head);
    int err = m_channel->write(head, data, deadline);
    return err ? fail(err) : err;
}

int ContainerLink::nextPhase(PhaseStart& phase, const Deadline& deadline)
{
    if (m_broken)
        return KTL_ERR_DEVICE_LOST;
    if (m_dataLeft != 0)
        return fail(KTL_ERR_INTERNAL);  // the engine reads every data phase to its end first
    for (;;) {
        std::uint8_t head[ptp::kContainerHeaderSize];
        if (int err = read(head, sizeof head, deadline, true))
            return err;
        auto h = ptp::ContainerHeader::decode(head);
        if (!h)
            return fail(KTL_ERR_PROTOCOL);
        std::uint64_t payload = h->length - ptp::kContainerHeaderSize;
        if (h->type == ptp::ContainerType::Data) {
            phase = PhaseStart{PhaseStart::Data, h->transactionId, h->code, {}, payload};
            m_dataLeft = payload;
            return KTL_ERR_NONE;
        }
        if (h->type == ptp::ContainerType::Command || payload > kMaxParamsBytes || payload % 4 != 0)
            return fail(KTL_ERR_PROTOCOL);
        std::uint8_t body[kMaxParamsBytes];
        if (payload) {
            if (int err = read(body, payload, deadline, false))
                return err;
        }
        ptp::ByteReader r(body, payload);
        std::vector<std::uint32_t> params;
        while (r.remaining() >= 4)
            params.push_back(r.u32());
        if (h->type == ptp::ContainerType::Event) {
            deliver(EventRecord{h->code, h->transactionId, std::move(params)});
            continue;
        }
        phase = PhaseStart{PhaseStart::Response, h->transactionId, h->code, std::move(params), std::nullopt};
        // A response carrying another transaction id is still handed up, but the current
        // transaction stays open for fail() to abandon.
        if (h->transactionId == m_transactionId)
            m_inTransaction = false;
        return KTL_ERR_NONE;
    }
}

int ContainerLink::readData(std::uint8_t* dst, std::size_t max, std::size_t& got, bool& end, const Deadline& deadline)
{
    got = 0;
    end = m_dataLeft == 0;
    if (end)
        return KTL_ERR_NONE;
    if (m_broken)
        return KTL_ERR_DEVICE_LOST;
    // With 10 bytes left and max 4, successive calls read 4, 4 and 2, and the last one sets end.
    std::size_t n = max < m_dataLeft ? max : static_cast<std::size_t>(m_dataLeft);
    if (int err = read(dst, n, deadline, false))
        return err;
    got = n;
    m_dataLeft -= n;
    end = m_dataLeft == 0;
    return KTL_ERR_NONE;
}

}  // namespace ktl
