/*
 * Plays the host side of PTP against a camera, over PTP/IP or over a virtual USB link on a Unix
 * socket. A connect function runs the link's handshake and hands out an initiator; transact() then
 * picks the transaction id and passes the exchange to the link class, which sends the command and
 * any data and reads until the response. A link or protocol failure on the way ends the exchange
 * with delivered still false. Events gather in m_events: PTP/IP reads them from a second
 * connection when polled, while USB also meets them between replies, as everything shares one
 * socket.
 */
#include "TestInitiator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "ptp/Codes.h"
#include "ptp/PtpIpPacket.h"

namespace camsim::test {
namespace {

constexpr int kTimeoutSeconds = 10;

// With these limits a blocked recv or send gives up after ten seconds and returns -1, which
// readFull and writeFull report as failure. The limit applies to each call, not to a whole
// transfer.
void setTimeout(int fd)
{
    timeval tv{kTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A stream socket may deliver fewer bytes than asked for, hence the loop. End of stream, an error
// and a time-out all return false, possibly with part of the buffer filled. A length of 0 succeeds
// without touching the socket, which containers with an empty body rely on.
bool readFull(int fd, void* buf, std::size_t n)
{
    auto* p = static_cast<std::uint8_t*>(buf);
    while (n) {
        ssize_t got = recv(fd, p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= std::size_t(got);
    }
    return true;
}

bool writeFull(int fd, const std::vector<std::uint8_t>& b)
{
    std::size_t done = 0;
    while (done < b.size()) {
        // Without MSG_NOSIGNAL, writing to a link the camera has closed would raise SIGPIPE and
        // end the whole test process instead of returning an error.
        ssize_t put = send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        done += std::size_t(put);
    }
    return true;
}

// Takes a numeric IPv4 address, as no name lookup is done. The caller owns the returned
// descriptor; -1 means that the connection failed.
int tcpConnect(const std::string& address)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(ptp::ip::kPort);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    setTimeout(fd);
    int one = 1;
    // A data phase is written as several small packets in a row. Without this option the later
    // ones could be held back until the earlier ones are acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

std::optional<ptp::ip::Packet> readPacket(int fd)
{
    std::vector<std::uint8_t> p(ptp::ip::kHeaderSize);
    if (!readFull(fd, p.data(), p.size()))
        return std::nullopt;
    auto h = ptp::ip::decodeHeader(p);
    // The length comes from the peer and sizes the buffer below, so anything over 512 MiB is
    // rejected before memory is allocated.
    if (!h || h->length > (512u << 20))
        return std::nullopt;
    // The length includes the header. Growing the buffer keeps the 8 bytes already read, so a
    // packet of length 20 needs 12 more behind them.
    p.resize(h->length);
    if (!readFull(fd, p.data() + 8, p.size() - 8))
        return std::nullopt;
    return ptp::ip::decode(p);
}

class IpInitiator : public Initiator {
public:
    // Closes only the event connection. The base destructor runs afterwards and closes m_fd.
    ~IpInitiator() override
    {
        if (m_eventFd >= 0)
            close(m_eventFd);
    }
    // The order is fixed: the ack on the command connection brings the connection number that the
    // event connection must present. A failure returns without closing anything, since the
    // destructors release whatever was opened.
    bool open(const std::string& address, std::string* error)
    {
        m_fd = tcpConnect(address);
        if (m_fd < 0) {
            *error = "connect failed";
            return false;
        }
        ptp::ip::InitCommandRequest req;
        req.friendlyName = "test initiator";
        if (!writeFull(m_fd, ptp::ip::encode(req)))
            return false;
        auto ack = readPacket(m_fd);
        auto* a = ack ? std::get_if<ptp::ip::InitCommandAck>(&*ack) : nullptr;
        if (!a) {
            *error = "no init command ack";
            return false;
        }
        m_eventFd = tcpConnect(address);
        if (m_eventFd < 0 || !writeFull(m_eventFd, ptp::ip::encode(ptp::ip::InitEventRequest{a->connectionNumber}))) {
            *error = "event connection failed";
            return false;
        }
        auto evAck = readPacket(m_eventFd);
        if (!evAck || !std::holds_alternative<ptp::ip::InitEventAck>(*evAck)) {
            *error = "no init event ack";
            return false;
        }
        return true;
    }

protected:
    // Each early return hands back r with delivered false, so the caller can tell a broken
    // exchange from a refusal by the camera.
    Result exchange(const ptp::Transaction& op, const std::vector<std::uint8_t>* toCamera) override
    {
        Result r;
        namespace ip = ptp::ip;
        if (!writeFull(m_fd,
                       ip::encode(ip::OperationRequest{toCamera ? 2u : 1u, op.code, op.transactionId, op.params})))
            return r;
        if (toCamera) {
            // Split in two packets, as initiators do for large phases.
            const std::size_t half = toCamera->size() / 2;
            // Five bytes split into 2 in the data packet and 3 in the end packet. An empty data
            // phase still sends all three packets, with a total of 0.
            if (!writeFull(m_fd, ip::encode(ip::StartData{op.transactionId, toCamera->size()})) ||
                !writeFull(m_fd, ip::encode(ip::DataPacket{op.transactionId,
                                                           {toCamera->begin(), toCamera->begin() + half}})) ||
                !writeFull(m_fd,
                           ip::encode(ip::EndData{op.transactionId, {toCamera->begin() + half, toCamera->end()}})))
                return r;
        }
        std::optional<std::uint64_t> announced;
        for (;;) {
            auto p = readPacket(m_fd);
            if (!p)
                return r;
            if (auto* s = std::get_if<ip::StartData>(&*p)) {
                announced = s->totalLength;
            } else if (auto* d = std::get_if<ip::DataPacket>(&*p)) {
                r.data.insert(r.data.end(), d->bytes.begin(), d->bytes.end());
            } else if (auto* e = std::get_if<ip::EndData>(&*p)) {
                r.data.insert(r.data.end(), e->bytes.begin(), e->bytes.end());
                // The end packet may carry bytes itself, so the total is compared after adding
                // them. Data that ends without a start packet, or with another length than
                // announced, fails the exchange.
                if (!announced || *announced != r.data.size())
                    return r;
            } else if (auto* resp = std::get_if<ip::OperationResponse>(&*p)) {
                if (resp->transactionId != op.transactionId)
                    return r;
                r.code = resp->code;
                r.params = resp->params;
                r.delivered = true;
                return r;
            } else {
                return r;
            }
        }
    }
    void pollEvents() override
    {
        pollfd p{m_eventFd, POLLIN, 0};
        // Waits up to 200 ms for each next event and stops at the first quiet interval. A closed
        // connection also wakes poll; the read then fails and ends the loop.
        while (m_eventFd >= 0 && poll(&p, 1, 200) == 1) {
            auto pk = readPacket(m_eventFd);
            if (!pk)
                return;
            if (auto* e = std::get_if<ptp::ip::EventPacket>(&*pk))
                m_events.push_back({e->code, e->transactionId, e->params});
        }
    }

private:
    // Stays -1 until the second connect, so the destructor and pollEvents can tell that there is
    // no event connection.
    int m_eventFd = -1;
};

class UsbInitiator : public Initiator {
public:
    bool open(const std::string& path, std::string* error, ptp::vusb::Identity* identity)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds; the zeroed structure supplies the
        // terminator.
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            *error = "connect failed";
            return false;
        }
        setTimeout(m_fd);
        if (!writeFull(m_fd, ptp::vusb::encodeHello()))
            return false;
        std::vector<std::uint8_t> rec(4);
        if (!readFull(m_fd, rec.data(), 4)) {
            *error = "no identity";
            return false;
        }
        // The length is little-endian: 10 01 00 00 in hex gives 0x110, or 272. The cast keeps a
        // high top byte from being shifted into the sign bit of an int.
        std::uint32_t len = rec[0] | rec[1] << 8 | rec[2] << 16 | std::uint32_t(rec[3]) << 24;
        // The length counts its own four bytes. A smaller value would make len - 4 wrap around,
        // and the upper limit bounds the allocation.
        if (len < 4 || len > ptp::vusb::kMaxIdentity)
            return false;
        rec.resize(len);
        if (!readFull(m_fd, rec.data() + 4, len - 4))
            return false;
        auto id = ptp::vusb::decodeIdentity(rec);
        if (!id) {
            *error = "bad identity";
            return false;
        }
        if (identity)
            *identity = *id;
        return true;
    }

protected:
    Result exchange(const ptp::Transaction& op, const std::vector<std::uint8_t>* toCamera) override
    {
        Result r;
        if (!writeFull(m_fd, ptp::encodeParamsContainer(ptp::ContainerType::Command, op)))
            return r;
        if (toCamera) {
            // The container length includes the 12-byte header, so 1000 bytes of data are
            // announced as 1012.
            ptp::ContainerHeader h{std::uint32_t(12 + toCamera->size()), ptp::ContainerType::Data, op.code,
                                   op.transactionId};
            std::vector<std::uint8_t> c(12);
            h.encode(c.data());
            c.insert(c.end(), toCamera->begin(), toCamera->end());
            if (!writeFull(m_fd, c))
                return r;
        }
        for (;;) {
            std::uint8_t head[12];
            if (!readFull(m_fd, head, 12))
                return r;
            auto h = ptp::ContainerHeader::decode(head);
            if (!h)
                return r;
            std::vector<std::uint8_t> body(h->length - 12);
            if (!readFull(m_fd, body.data(), body.size()))
                return r;
            // The parameter decoder takes a whole container, so header and body are joined again.
            // This is a copy, which leaves body free to be moved into the result.
            std::vector<std::uint8_t> whole(head, head + 12);
            whole.insert(whole.end(), body.begin(), body.end());
            if (h->type == ptp::ContainerType::Event) {
                // An event may arrive between the command and its response. It is kept for
                // events(), and the loop goes on waiting for the response.
                if (auto ev = ptp::decodeParamsContainer(whole, ptp::ContainerType::Event))
                    m_events.push_back(*ev);
            } else if (h->type == ptp::ContainerType::Data) {
                if (h->transactionId != op.transactionId)
                    return r;
                r.data = std::move(body);
            } else if (h->type == ptp::ContainerType::Response) {
                auto t = ptp::decodeParamsContainer(whole, ptp::ContainerType::Response);
                if (!t || t->transactionId != op.transactionId)
                    return r;
                r.code = t->code;
                r.params = t->params;
                r.delivered = true;
                return r;
            } else {
                return r;
            }
        }
    }
    void pollEvents() override
    {
        pollfd p{m_fd, POLLIN, 0};
        while (poll(&p, 1, 200) == 1) {
            std::uint8_t head[12];
            if (!readFull(m_fd, head, 12))
                return;
            auto h = ptp::ContainerHeader::decode(head);
            // Between transactions only events are expected, so another container type ends the
            // polling. The limit of 32 bytes leaves room for the header and five 32-bit
            // parameters.
            if (!h || h->type != ptp::ContainerType::Event || h->length > 32)
                return;
            std::vector<std::uint8_t> whole(head, head + 12);
            whole.resize(h->length);
            if (!readFull(m_fd, whole.data() + 12, whole.size() - 12))
                return;
            if (auto ev = ptp::decodeParamsContainer(whole, ptp::ContainerType::Event))
                m_events.push_back(*ev);
        }
    }
};

}  // namespace

Initiator::~Initiator()
{
    if (m_fd >= 0)
        close(m_fd);
}

Result Initiator::transact(std::uint16_t code, std::vector<std::uint32_t> params,
                           const std::vector<std::uint8_t>* toCamera)
{
    // Requests outside a session, and OpenSession itself, use id 0. The counter is raised before
    // use, so the first operation in a session gets 1 and the next 2, whether or not they succeed.
    const std::uint32_t tid = code == ptp::op::OpenSession ? 0 : (m_inSession ? ++m_tid : 0);
    Result r = exchange({code, tid, std::move(params)}, toCamera);
    if (code == ptp::op::OpenSession && r.delivered && r.code == ptp::rc::OK) {
        m_inSession = true;
        m_tid = 0;
    }
    // Cleared only after the exchange, so CloseSession itself still carries a numbered id. If it
    // is refused, the session and its numbering go on.
    if (code == ptp::op::CloseSession && r.delivered && r.code == ptp::rc::OK)
        m_inSession = false;
    return r;
}

std::uint16_t Initiator::openSession(std::uint32_t sessionId)
{
    Result r = transact(ptp::op::OpenSession, {sessionId});
    // A broken link gives 0, so callers can compare with a response code without looking at
    // delivered.
    return r.delivered ? r.code : 0;
}

std::vector<ptp::Transaction> Initiator::events()
{
    pollEvents();
    // Returns a copy of everything received since the connection was made. The list is not
    // emptied, so repeated calls return earlier events again.
    return m_events;
}

bool Initiator::closedByPeer()
{
    // Whatever the camera still sends before it closes (an event, say) is read past until the end of the stream.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    for (;;) {
        // The remaining time is worked out anew on each pass, so a camera that keeps sending
        // cannot stretch the wait beyond the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
            return false;
        char chunk[512];
        const ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
        if (n == 0)
            return true;
        // A reset connection counts as closed too. The three excluded errors only mean that
        // nothing could be read just now, so the loop tries again.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return true;
    }
}

std::unique_ptr<Initiator> connectPtpIp(const std::string& address, std::string* error)
{
    auto i = std::make_unique<IpInitiator>();
    // When open fails, the half-connected object is destroyed on return, and its destructors close
    // the sockets.
    if (!i->open(address, error))
        return nullptr;
    return i;
}

std::unique_ptr<Initiator> connectUsb(const std::string& path, std::string* error, ptp::vusb::Identity* identity)
{
    auto i = std::make_unique<UsbInitiator>();
    if (!i->open(path, error, identity))
        return nullptr;
    return i;
}

// Connects and closes at once without sending an init request, so the listener sees a connection
// that ends before any handshake.
bool tcpListening(const std::string& address)
{
    int fd = tcpConnect(address);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

}  // namespace camsim::test
