/*
 * Serves PTP/IP connections: serve reads the first packet and treats the connection as a probe, a
 * command connection or an event connection. A command connection registers a Pair under a fresh
 * number, the host quotes that number to attach its event connection, and the end of either shuts
 * the other down. commandLoop takes an operation through its host data, Camera::execute, the reply
 * data and the response, in that order. m_mutex guards the table of pairs, while a pair's own
 * mutex guards its descriptors and the writes to the event socket.
 */
#include "PtpIpServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

#include "Camera.h"
#include "DropControl.h"
#include "SocketIo.h"
#include "ptp/Codes.h"
#include "ptp/PtpIpPacket.h"

namespace camsim {
namespace {

namespace ip = ptp::ip;

constexpr std::size_t kChunk = 1 << 20;  // data packet payload size
// Sent for every refusal made here: another major version, an unknown connection number, or an
// event connection that comes twice or too late.
constexpr std::uint32_t kInitFailBusy = 2;

// Reads one whole packet; nullopt when the connection ends or announces a packet beyond the bounds.
std::optional<std::vector<std::uint8_t>> readPacket(int fd)
{
    // The header comes first because its length field decides how much more to read. That length
    // counts the header too, so a 14-byte packet with its 8-byte header leaves 6 bytes to append.
    std::vector<std::uint8_t> packet(ip::kHeaderSize);
    if (!net::readFull(fd, packet.data(), packet.size()))
        return std::nullopt;
    auto h = ip::decodeHeader(packet);
    if (!h)
        return std::nullopt;
    // Only data packets may be large: the 12 bytes above the payload limit cover the header and
    // the transaction id.
    const bool data = h->type == ip::PacketType::Data || h->type == ip::PacketType::EndData;
    if (h->length > (data ? kMaxHostData + 12 : ip::kMaxControlPacket))
        return std::nullopt;
    if (!net::readAppend(fd, packet, h->length - ip::kHeaderSize))
        return std::nullopt;
    return packet;
}

std::optional<ip::Packet> readDecoded(int fd)
{
    auto bytes = readPacket(fd);
    if (!bytes)
        return std::nullopt;
    return ip::decode(*bytes);
}

bool send(int fd, const ip::Packet& p) { return net::writeAll(fd, ip::encode(p)); }

ip::Guid responderGuid()
{
    ip::Guid g{};
    const char id[] = "KORVALUX-CAMSIM";
    std::copy(id, id + 15, g.begin());
    return g;
}

}  // namespace

// A command/data connection and, once it has asked for it, its event connection.
struct PtpIpServer::Pair {
    // Given to the host in the acknowledgement and quoted back by it to attach the event
    // connection.
    std::uint32_t number = 0;
    ConnectionId id = 0;
    std::mutex mutex;  // guards the descriptors and serialises event writes
    int commandFd = -1;
    int eventFd = -1;
};

PtpIpServer::PtpIpServer(Camera& camera, DropControl& drop, std::string address, std::string friendlyName)
    : m_camera(camera), m_drop(drop), m_address(std::move(address)), m_friendlyName(std::move(friendlyName))
{
}

PtpIpServer::~PtpIpServer() { stop(); }

bool PtpIpServer::start(std::string* error)
{
    int fd = net::listenTcp(m_address, ip::kPort, error);
    if (fd < 0)
        return false;
    return m_listener.start(fd, [this](int c) {
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_connections.start(c, [this](int conn) { serve(conn); });
    });
}

// Stops accepting first, so that no connection joins the set after shutdownAll. The pairs are
// cleared last, after the join, because the connection threads still use the table until they end.
void PtpIpServer::stop()
{
    m_listener.stop();
    m_connections.shutdownAll();
    m_connections.joinAll();
    std::lock_guard lock(m_mutex);
    m_pairs.clear();
}

void PtpIpServer::serve(int fd)
{
    auto first = readDecoded(fd);
    if (!first)
        return;
    if (std::holds_alternative<ip::ProbeRequest>(*first)) {
        send(fd, ip::ProbeResponse{});
        return;
    }
    if (auto* req = std::get_if<ip::InitCommandRequest>(&*first)) {
        // Only the major number in the upper 16 bits must agree: 0x00010000 and 0x00010005 both
        // give 1.
        if (req->version >> 16 != ip::kProtocolVersion >> 16) {
            send(fd, ip::InitFail{kInitFailBusy});
            return;
        }
        auto pair = std::make_shared<Pair>();
        pair->id = m_camera.newConnectionId();
        pair->commandFd = fd;
        {
            // Registered before the acknowledgement goes out, since the host may open its event
            // connection as soon as it knows the number.
            std::lock_guard lock(m_mutex);
            pair->number = ++m_lastNumber;
            m_pairs[pair->number] = pair;
        }
        if (send(fd, ip::InitCommandAck{pair->number, responderGuid(), m_friendlyName, ip::kProtocolVersion}))
            commandLoop(fd, pair);
        {
            // Off the table first, so that no later event request finds the pair. A request that
            // already holds it is refused by the commandFd of -1 set below, and an attached one is
            // woken by the shutdown.
            std::lock_guard lock(m_mutex);
            m_pairs.erase(pair->number);
        }
        m_camera.connectionClosed(pair->id);
        std::lock_guard lock(pair->mutex);
        pair->commandFd = -1;
        if (pair->eventFd >= 0)
            ::shutdown(pair->eventFd, SHUT_RDWR);
        return;
    }
    if (auto* req = std::get_if<ip::InitEventRequest>(&*first)) {
        std::shared_ptr<Pair> pair;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_pairs.find(req->connectionNumber);
            if (it != m_pairs.end())
                pair = it->second;
        }
        if (!pair) {
            send(fd, ip::InitFail{kInitFailBusy});
            return;
        }
        {
            // Held over the test, the store and the acknowledgement: two requests for one number
            // cannot both pass, and a closing command connection comes either before the test or
            // once the descriptor is there to shut down.
            std::lock_guard lock(pair->mutex);
            if (pair->eventFd >= 0 || pair->commandFd < 0) {
                send(fd, ip::InitFail{kInitFailBusy});
                return;
            }
            pair->eventFd = fd;
            if (!send(fd, ip::InitEventAck{})) {
                pair->eventFd = -1;
                return;
            }
        }
        eventLoop(fd, pair);
        return;
    }
    // Anything else first is not PTP/IP: drop the connection.
}

void PtpIpServer::eventLoop(int fd, std::shared_ptr<Pair> pair)
{
    // The listener may run on another thread, so it takes the pair's mutex for each write; its
    // shared pointer keeps the pair alive while it is registered.
    m_camera.addEventListener(pair->id, [pair](const ptp::Transaction& ev) {
        std::lock_guard lock(pair->mutex);
        if (pair->eventFd >= 0)
            send(pair->eventFd, ip::EventPacket{ev.code, ev.transactionId, ev.params});
    });
    while (auto p = readDecoded(fd)) {
        if (std::holds_alternative<ip::ProbeRequest>(*p)) {
            std::lock_guard lock(pair->mutex);
            send(fd, ip::ProbeResponse{});
        }
        // Other packets on the event connection (probe responses, cancels) need no answer.
    }
    m_camera.removeEventListener(pair->id);
    // Losing the event connection ends the pair.
    std::lock_guard lock(pair->mutex);
    pair->eventFd = -1;
    if (pair->commandFd >= 0)
        ::shutdown(pair->commandFd, SHUT_RDWR);
}

// Sends the data in packets of at most kChunk bytes, the last one as EndData. The loop tests at
// its end, so empty data still gets its EndData. After false the caller must send no response.
bool PtpIpServer::sendData(int fd, std::uint32_t tid, const DataOut& data)
{
    const std::uint64_t total = data.size();
    std::optional<std::uint64_t> limit = m_drop.take();
    if (!send(fd, ip::StartData{tid, total}))
        return false;
    std::uint64_t sent = 0;
    do {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - sent));
        const bool last = sent + n == total;
        std::vector<std::uint8_t> chunk(n);
        if (!data.read(sent, chunk))
            return false;
        std::vector<std::uint8_t> packet = last ? ip::encode(ip::EndData{tid, std::move(chunk)})
                                                : ip::encode(ip::DataPacket{tid, std::move(chunk)});
        // With a limit of 1500000 and enough data, the first packet, ending at 1048576, goes out
        // whole, and the second is cut after its header and 451424 payload bytes.
        if (limit && sent + n >= *limit) {
            // Cut the connection in the middle of the data phase.
            const std::size_t header = packet.size() - n;
            net::writeFull(fd, packet.data(), header + static_cast<std::size_t>(*limit - sent));
            ::shutdown(fd, SHUT_RDWR);
            return false;
        }
        if (!net::writeAll(fd, packet))
            return false;
        sent += n;
    } while (sent < total);
    if (limit) {  // a limit beyond the data still cuts before the response
        ::shutdown(fd, SHUT_RDWR);
        return false;
    }
    return true;
}

void PtpIpServer::commandLoop(int fd, std::shared_ptr<Pair> pair)
{
    while (auto p = readDecoded(fd)) {
        if (std::holds_alternative<ip::ProbeRequest>(*p)) {
            if (!send(fd, ip::ProbeResponse{}))
                return;
            continue;
        }
        auto* req = std::get_if<ip::OperationRequest>(&*p);
        if (!req)
            continue;  // stray data or cancel packets outside a transaction
        ptp::Transaction op{req->code, req->transactionId, req->params};

        std::vector<std::uint8_t> hostData;
        bool dropped = false, cancelled = false;
        if (req->dataPhase == 2) {
            auto start = readDecoded(fd);
            auto* sd = start ? std::get_if<ip::StartData>(&*start) : nullptr;
            if (!sd)
                return;
            std::optional<std::uint64_t> limit = m_drop.take();
            std::uint64_t received = 0;
            for (;;) {
                auto d = readDecoded(fd);
                if (!d)
                    return;
                const std::vector<std::uint8_t>* bytes = nullptr;
                bool end = false;
                if (auto* dp = std::get_if<ip::DataPacket>(&*d))
                    bytes = &dp->bytes;
                else if (auto* ep = std::get_if<ip::EndData>(&*d)) {
                    bytes = &ep->bytes;
                    end = true;
                } else if (std::holds_alternative<ip::Cancel>(*d)) {
                    cancelled = true;
                    break;
                } else {
                    return;
                }
                received += bytes->size();
                if (limit && received >= *limit) {
                    ::shutdown(fd, SHUT_RDWR);
                    return;
                }
                if (!dropped && hostData.size() + bytes->size() <= kMaxHostData)
                    hostData.insert(hostData.end(), bytes->begin(), bytes->end());
                else {
                    // Too much data does not end the connection: the rest is still read up to
                    // EndData so that the next packet is an operation again, and execute learns of
                    // the loss through the flag.
                    dropped = true;
                    hostData.clear();
                }
                if (end)
                    break;
            }
            // A limit beyond the data cuts here, before the operation is executed.
            if (limit) {
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
        }
        if (cancelled) {
            if (!send(fd, ip::OperationResponse{ptp::rc::TransactionCancelled, op.transactionId, {}}))
                return;
            continue;
        }
        Reply reply = m_camera.execute(pair->id, op, hostData, dropped);
        if (reply.data && !sendData(fd, op.transactionId, *reply.data))
            return;
        if (!send(fd, ip::OperationResponse{reply.code, op.transactionId, reply.params}))
            return;
        // Runs only once the response is sent; a failed send returns above and leaves it out.
        if (reply.afterResponse)
            reply.afterResponse();
    }
}

}  // namespace camsim
