/*
 * Runs one PTP/IP connection over two TCP sockets, one for commands and data and one for events.
 * The handshake takes a connection number from the command socket and uses it to bind the event
 * socket; then a thread starts that hands events to the handler. A transaction goes through
 * sendRequest, sendData if there is data to send, and nextPhase; once a data phase has begun,
 * readData must be called until it reports the end before nextPhase may follow. A failure that
 * leaves the position in the byte stream unknown shuts both sockets down and sets m_broken, after
 * which these calls give KTL_ERR_DEVICE_LOST.
 */
#include "engine/PtpIpLink.h"

#include "ktl/KTLErrors.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"

namespace ktl {

namespace ip = ptp::ip;

namespace {
// Payload limit of one packet: 2.5 MiB go out as two Data packets of 1 MiB and an End Data packet
// of 0.5 MiB.
constexpr std::size_t kSendChunk = 1u << 20;
constexpr std::size_t kDataPrefix = ip::kHeaderSize + 4;  // header and transaction identifier of Data / End Data

std::vector<std::uint8_t> dataPrefix(ip::PacketType type, std::uint32_t tid, std::size_t payload)
{
    ptp::ByteWriter w;
    // The length field counts the whole packet, prefix included, so a payload of 100 bytes is
    // announced as 112.
    w.u32(static_cast<std::uint32_t>(kDataPrefix + payload)).u32(static_cast<std::uint32_t>(type)).u32(tid);
    return w.take();
}
}  // namespace

// Reads the fixed header, then the rest that its length announces. partial stays false only if the
// wait ended before the first byte; from then on it is true, even on success.
int readControlPacket(Socket& s, const Deadline& deadline, std::optional<ip::Packet>& out, bool& partial)
{
    partial = false;
    std::vector<std::uint8_t> packet(ip::kHeaderSize);
    std::size_t got = 0;
    if (int err = s.readExact(packet.data(), packet.size(), deadline, &got)) {
        partial = got != 0;
        return err;
    }
    partial = true;
    auto h = ip::decodeHeader(packet);
    // The peer chooses this length and it sizes the buffer below, so it is bounded first.
    if (!h || h->length > ip::kMaxControlPacket)
        return KTL_ERR_PROTOCOL;
    packet.resize(h->length);
    if (int err = s.readExact(packet.data() + ip::kHeaderSize, h->length - ip::kHeaderSize, deadline))
        return err;
    out = ip::decode(packet);
    return out ? KTL_ERR_NONE : KTL_ERR_PROTOCOL;
}

// One deadline covers both connects and both exchanges. out is set at the very end; on an earlier
// return the local link closes what it had opened.
int PtpIpLink::connect(const std::uint8_t ipv4[4], std::uint16_t port, const ip::Guid& guid,
                       const std::string& friendlyName, const Deadline& deadline, std::unique_ptr<PtpIpLink>& out)
{
    std::unique_ptr<PtpIpLink> link(new PtpIpLink());
    if (int err = Socket::connectTcp(ipv4, port, deadline, link->m_command))
        return err;
    link->m_peer.localAddressKnown = link->m_command.localAddress(link->m_peer.localAddress);
    auto request = ip::encode(ip::InitCommandRequest{guid, friendlyName, ip::kProtocolVersion});
    if (int err = link->m_command.writeAll(request.data(), request.size(), deadline))
        return err;
    std::optional<ip::Packet> reply;
    bool partial = false;
    if (int err = readControlPacket(link->m_command, deadline, reply, partial))
        return err;
    if (std::holds_alternative<ip::InitFail>(*reply))
        return KTL_ERR_REFUSED;
    auto* ack = std::get_if<ip::InitCommandAck>(&*reply);
    if (!ack)
        return KTL_ERR_PROTOCOL;
    link->m_peer.connectionNumber = ack->connectionNumber;
    link->m_peer.friendlyName = ack->friendlyName;

    // The event socket has to come second, because its request carries the connection number from
    // the acknowledgement above.
    if (int err = Socket::connectTcp(ipv4, port, deadline, link->m_event))
        return err;
    auto eventRequest = ip::encode(ip::InitEventRequest{ack->connectionNumber});
    if (int err = link->m_event.writeAll(eventRequest.data(), eventRequest.size(), deadline))
        return err;
    reply.reset();
    if (int err = readControlPacket(link->m_event, deadline, reply, partial))
        return err;
    if (std::holds_alternative<ip::InitFail>(*reply))
        return KTL_ERR_REFUSED;
    if (!std::holds_alternative<ip::InitEventAck>(*reply))
        return KTL_ERR_PROTOCOL;
    // Started last, since the handshake reads the same event socket as the loop. The raw pointer
    // stays valid: moving the unique_ptr does not move the link, and the destructor joins the
    // thread.
    link->m_eventThread = std::thread([l = link.get()] { l->eventLoop(); });
    out = std::move(link);
    return KTL_ERR_NONE;
}

PtpIpLink::~PtpIpLink()
{
    // Ends the event thread's read, which has no deadline; without this the join would wait for
    // the peer.
    shutdown();
    if (m_eventThread.joinable())
        m_eventThread.join();
}

void PtpIpLink::setEventHandler(EventHandler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_handler = std::move(handler);
}

// Called from the event thread and from nextPhase, as events may come on either socket. An event
// that arrives before a handler is set is dropped.
void PtpIpLink::deliver(const EventRecord& e)
{
    std::lock_guard lock(m_handlerMutex);
    if (m_handler)
        m_handler(e);
}

void PtpIpLink::shutdown()
{
    m_broken = true;
    m_command.shutdown();
    m_event.shutdown();
}

int PtpIpLink::fail(int err)
{
    shutdown();
    return err;
}

void PtpIpLink::eventLoop()
{
    for (;;) {
        std::optional<ip::Packet> packet;
        bool partial = false;
        if (readControlPacket(m_event, Deadline::never(), packet, partial))
            return;  // closed, cut or garbled: the command connection reports the loss
        // Other packet types are ignored here, whereas nextPhase ends the link on them.
        if (auto* e = std::get_if<ip::EventPacket>(&*packet)) {
            deliver(EventRecord{e->code, e->transactionId, e->params});
        } else if (std::holds_alternative<ip::ProbeRequest>(*packet)) {
            auto answer = ip::encode(ip::ProbeResponse{});
            // The answer needs a limit of its own, 5 s, because the loop has no deadline and a
            // peer that stops reading would block it.
            if (m_event.writeAll(answer.data(), answer.size(), Deadline::afterMs(5000)))
                return;
        }
    }
}

// A timeout leaves the link usable only at a packet boundary with no byte taken, as the next call
// can then start on a header. After 3 bytes of a header, a new read would take the fourth for the
// start of a length, so that case ends the link.
int PtpIpLink::read(Socket& s, void* dst, std::size_t n, const Deadline& deadline, bool atBoundary)
{
    std::size_t got = 0;
    int err = s.readExact(dst, n, deadline, &got);
    if (err == KTL_ERR_NONE)
        return err;
    if (err == KTL_ERR_TIMEOUT && atBoundary && got == 0)
        return err;
    return fail(err);
}

int PtpIpLink::write(const std::vector<std::uint8_t>& packet, const Deadline& deadline)
{
    // Part of the packet may have gone out before an error, so even a timeout ends the link.
    int err = m_command.writeAll(packet.data(), packet.size(), deadline);
    return err ? fail(err) : err;
}

int PtpIpLink::sendRequest(const RequestPhase& request, const Deadline& deadline)
{
    if (m_broken)
        return KTL_ERR_DEVICE_LOST;
    // The first field is 2 when sendData will follow, and 1 when no data or data from the device
    // is expected.
    return write(ip::encode(ip::OperationRequest{request.dataToDevice ? 2u : 1u, request.code, request.transactionId,
                                                 request.params}),
                 deadline);
}

int PtpIpLink::sendData(std::uint16_t, std::uint32_t transactionId, std::span<const std::uint8_t> data,
                        const Deadline& deadline)
{
    if (m_broken)
        return KTL_ERR_DEVICE_LOST;
    if (int err = write(ip::encode(ip::StartData{transactionId, data.size()}), deadline))
        return err;
    std::size_t sent = 0;
    // Runs at least once: for empty data, chunk is 0 and last is true, so a single End Data packet
    // without payload closes the phase.
    do {
        std::size_t chunk = std::min(kSendChunk, data.size() - sent);
        bool last = sent + chunk == data.size();
        if (int err = write(dataPrefix(last ? ip::PacketType::EndData : ip::PacketType::Data, transactionId, chunk),
                            deadline))
            return err;
        if (chunk) {
            if (int err = m_command.writeAll(data.data() + sent, chunk, deadline))
                return fail(err);
        }
        sent += chunk;
    } while (sent < data.size());
    return KTL_ERR_NONE;
}

int PtpIpLink::nextPhase(PhaseStart& phase, const Deadline& deadline)
{
    if (m_broken)
        return KTL_ERR_DEVICE_LOST;
    // Payload left in the stream would be read as a packet header, so the previous data phase must
    // have been read to its end.
    if (m_inData && !m_dataEnded)
        return fail(KTL_ERR_INTERNAL);
    m_inData = false;
    for (;;) {
        std::uint8_t head[ip::kHeaderSize];
        // The one read that may time out without ending the link; the caller can call again later.
        if (int err = read(m_command, head, sizeof head, deadline, true))
            return err;
        auto h = ip::decodeHeader(head);
        if (!h || h->length > ip::kMaxControlPacket)
            return fail(KTL_ERR_PROTOCOL);
        std::vector<std::uint8_t> packet(head, head + sizeof head);
        packet.resize(h->length);
        if (int err = read(m_command, packet.data() + ip::kHeaderSize, h->length - ip::kHeaderSize, deadline, false))
            return err;
        auto p = ip::decode(packet);
        if (!p)
            return fail(KTL_ERR_PROTOCOL);
        if (auto* start = std::get_if<ip::StartData>(&*p)) {
            m_inData = true;
            m_dataEnded = false;
            m_packetLeft = 0;
            m_packetIsEnd = false;
            m_dataTransaction = start->transactionId;
            std::optional<std::uint64_t> length;
            // All ones is passed on as no known length. The end of the phase comes from the End
            // Data packet in either case.
            if (start->totalLength != 0xFFFFFFFFFFFFFFFFull)
                length = start->totalLength;
            phase = PhaseStart{PhaseStart::Data, start->transactionId, 0, {}, length};
            return KTL_ERR_NONE;
        }
        if (auto* r = std::get_if<ip::OperationResponse>(&*p)) {
            phase = PhaseStart{PhaseStart::Response, r->transactionId, r->code, r->params, std::nullopt};
            return KTL_ERR_NONE;
        }
        if (auto* e = std::get_if<ip::EventPacket>(&*p)) {
            deliver(EventRecord{e->code, e->transactionId, e->params});
            continue;
        }
        if (std::holds_alternative<ip::ProbeRequest>(*p)) {
            if (int err = write(ip::encode(ip::ProbeResponse{}), deadline))
                return err;
            continue;
        }
        return fail(KTL_ERR_PROTOCOL);
    }
}

// Gives bytes from one packet at a time, so got can be less than max and the caller has to loop
// until end is set.
int PtpIpLink::readData(std::uint8_t* dst, std::size_t max, std::size_t& got, bool& end, const Deadline& deadline)
{
    got = 0;
    end = false;
    if (m_broken)
        return KTL_ERR_DEVICE_LOST;
    if (!m_inData)
        return fail(KTL_ERR_INTERNAL);
    // A loop, because a Data packet may be empty and the next prefix must then be read. An empty
    // End Data packet ends the phase on the next pass.
    while (m_packetLeft == 0) {
        if (m_dataEnded || m_packetIsEnd) {
            m_dataEnded = true;
            end = true;
            return KTL_ERR_NONE;
        }
        std::uint8_t head[kDataPrefix];
        if (int err = read(m_command, head, sizeof head, deadline, false))
            return err;
        ptp::ByteReader r(head, sizeof head);
        std::uint32_t length = r.u32();
        std::uint32_t type = r.u32();
        std::uint32_t tid = r.u32();
        bool isData = type == static_cast<std::uint32_t>(ip::PacketType::Data);
        bool isEnd = type == static_cast<std::uint32_t>(ip::PacketType::EndData);
        // The lower bound keeps the subtraction below from wrapping: a length of 11 would turn
        // into a huge payload.
        if ((!isData && !isEnd) || length < kDataPrefix || tid != m_dataTransaction)
            return fail(KTL_ERR_PROTOCOL);
        m_packetLeft = length - kDataPrefix;
        m_packetIsEnd = isEnd;
    }
    // With max 65536 and 100000 bytes left in the packet, this call gives 65536 and the next one
    // 34464.
    std::size_t n = max < m_packetLeft ? max : static_cast<std::size_t>(m_packetLeft);
    if (n == 0)
        return KTL_ERR_NONE;
    if (int err = read(m_command, dst, n, deadline, false))
        return err;
    got = n;
    m_packetLeft -= n;
    // The end is reported together with the last bytes, which saves the caller another call.
    if (m_packetLeft == 0 && m_packetIsEnd) {
        m_dataEnded = true;
        end = true;
    }
    return KTL_ERR_NONE;
}

}  // namespace ktl
