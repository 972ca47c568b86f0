/*
 * Serves USB PTP containers over a Unix-domain socket, running one transaction at a time on each
 * connection. After the hello and identity exchange, a loop reads a command, collects host data if
 * the operation sends any, lets the camera execute it, then writes optional data and a response.
 * Camera events share the same descriptor, so a per-connection writer holds them back while a
 * transaction is open. Drop limits and USB faults, held outside the connection, can cut or precede
 * a data phase.
 */
#include "UsbLinkServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

#include "Camera.h"
#include "DropControl.h"
#include "SocketIo.h"
#include "UsbFaults.h"
#include "camsim/VendorCodes.h"
#include "ptp/Container.h"

namespace camsim {
namespace {

constexpr std::size_t kChunk = 1 << 20;
// The longest command accepted: a header and five 32-bit parameters, the most a PTP operation has.
constexpr std::uint32_t kMaxCommand = ptp::kContainerHeaderSize + 5 * 4;

// Writes of one connection: responses and data in transaction order, events in between transactions.
struct LinkWriter {
    int fd;
    std::mutex mutex;
    // True between begin() and end(). The serving thread then writes without the mutex, because
    // event() only queues.
    bool busy = false;
    std::deque<std::vector<std::uint8_t>> pendingEvents;

    void event(const ptp::Transaction& ev)
    {
        auto bytes = ptp::encodeParamsContainer(ptp::ContainerType::Event, ev);
        std::lock_guard lock(mutex);
        if (busy)
            pendingEvents.push_back(std::move(bytes));
        else
            net::writeAll(fd, bytes);
    }
    // Taking the mutex also waits for an event being written, so its bytes cannot mix with the
    // transaction's.
    void begin()
    {
        std::lock_guard lock(mutex);
        busy = true;
    }
    void end()
    {
        // The lock is held for the whole flush, so a new event cannot overtake the queued ones.
        std::lock_guard lock(mutex);
        busy = false;
        for (auto& e : pendingEvents)
            net::writeAll(fd, e);
        pendingEvents.clear();
    }
};

}  // namespace

std::uint16_t usbVendorId()
{
    if (const char* v = std::getenv("KTLPTP_VENDOR_ID")) {
        char* end = nullptr;
        unsigned long n = std::strtoul(v, &end, 0);
        // An empty value, trailing text or a number above 0xFFFF falls through to the default;
        // "0x1234" is taken, "0x12345" and "12ab" are not.
        if (end && *end == '\0' && end != v && n <= 0xFFFF)
            return static_cast<std::uint16_t>(n);
    }
    return kKorvaluxVendorId;
}

UsbLinkServer::UsbLinkServer(Camera& camera, DropControl& drop, UsbFaults& faults, std::string path,
                             ptp::vusb::Identity identity)
    : m_camera(camera), m_drop(drop), m_faults(faults), m_path(std::move(path)), m_identity(std::move(identity))
{
}

UsbLinkServer::~UsbLinkServer() { stop(); }

bool UsbLinkServer::start(std::string* error)
{
    int fd = net::listenUnix(m_path, error);
    if (fd < 0)
        return false;
    return m_listener.start(fd, [this](int c) { m_connections.start(c, [this](int conn) { serve(conn); }); });
}

void UsbLinkServer::stop()
{
    // Read before the listener stops. The destructor calls stop() too, and a server that never ran
    // must not remove a file at this path.
    const bool wasRunning = m_listener.running();
    // Accepting ends first, so that no connection joins the set after the shutdown; the shutdown
    // comes before the join to end reads that still block.
    m_listener.stop();
    m_connections.shutdownAll();
    m_connections.joinAll();
    if (wasRunning)
        ::unlink(m_path.c_str());
}

void UsbLinkServer::serve(int fd)
{
    std::uint8_t hello[ptp::vusb::kHelloSize];
    if (!net::readFull(fd, hello, sizeof hello))
        return;
    const std::optional<std::uint32_t> version = ptp::vusb::decodeHello(hello);
    if (!version)
        return;
    const bool usbDevice = *version == ptp::vusb::kDeviceVersion;
    if (!net::writeAll(fd, ptp::vusb::encodeIdentity(m_identity)))
        return;

    // Registered only after the identity is written, so no event can precede it on the wire.
    const ConnectionId id = m_camera.newConnectionId();
    // Shared with the listener's closure, which may outlive this function's own reference.
    auto writer = std::make_shared<LinkWriter>();
    writer->fd = fd;
    m_camera.addEventListener(id, [writer](const ptp::Transaction& ev) { writer->event(ev); });

    for (;;) {
        std::uint8_t head[ptp::kContainerHeaderSize];
        if (!net::readFull(fd, head, sizeof head))
            break;
        auto h = ptp::ContainerHeader::decode(head);
        if (h && h->type == ptp::ContainerType::Data) {
            // A data phase for an operation that takes none: it was answered already; skip the data.
            if (!net::discard(fd, h->length - ptp::kContainerHeaderSize))
                break;
            continue;
        }
        // The length is checked before it sizes the command buffer.
        if (!h || h->type != ptp::ContainerType::Command || h->length > kMaxCommand)
            break;
        std::vector<std::uint8_t> command(head, head + sizeof head);
        command.resize(h->length);
        if (!net::readFull(fd, command.data() + sizeof head, h->length - sizeof head))
            break;
        auto op = ptp::decodeParamsContainer(command, ptp::ContainerType::Command);
        if (!op)
            break;
        // Each break from here on skips end(), so events still queued are not sent on a connection
        // that is ending.
        writer->begin();

        std::vector<std::uint8_t> hostData;
        bool dropped = false;
        if (Camera::hostSendsData(op->code)) {
            std::uint8_t dh[ptp::kContainerHeaderSize];
            if (!net::readFull(fd, dh, sizeof dh))
                break;
            auto d = ptp::ContainerHeader::decode(dh);
            if (!d || d->type != ptp::ContainerType::Data || d->transactionId != op->transactionId)
                break;
            const std::uint64_t size = d->length - ptp::kContainerHeaderSize;
            // A drop ends the connection before the camera executes the operation: with a limit of
            // 1000 and 4000 bytes announced, 1000 are read.
            if (std::optional<std::uint64_t> limit = m_drop.take()) {
                net::discard(fd, std::min(*limit, size));
                break;  // cut in the middle of the data phase
            }
            // Oversized data is still read off, so the next header is found where it belongs; the
            // camera gets no data and is told through dropped.
            if (size > kMaxHostData) {
                dropped = true;
                if (!net::discard(fd, size))
                    break;
            } else {
                if (!net::readAppend(fd, hostData, size))
                    break;
            }
        }

        Reply reply = m_camera.execute(id, *op, hostData, dropped);
        if (reply.data) {
            const DataOut& data = *reply.data;
            const std::uint64_t total = data.size();
            ptp::ContainerHeader dh;
            // The length field has 32 bits, so a payload of 5 GiB announces 0xFFFFFFFF while the
            // loop below still sends all of it.
            dh.length = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(total + ptp::kContainerHeaderSize, 0xFFFFFFFF));
            dh.type = ptp::ContainerType::Data;
            dh.code = op->code;
            dh.transactionId = op->transactionId;
            std::vector<std::uint8_t> buf(ptp::kContainerHeaderSize);
            dh.encode(buf.data());
            std::optional<std::uint64_t> limit = m_drop.take();
            bool ok = true;
            if (usbDevice) {
                if (std::optional<ptp::vusb::FaultRecord> fault = m_faults.take(total))
                    ok = net::writeAll(fd, ptp::vusb::encodeFault(*fault));
            }
            ok = ok && net::writeAll(fd, buf);
            for (std::uint64_t sent = 0; ok && sent < total;) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - sent));
                buf.resize(n);
                ok = data.read(sent, buf);
                // The limit counts payload bytes without the header. With a limit of 1500000 and a
                // larger payload, the first chunk of 1048576 goes out whole and the second is cut
                // to 451424.
                if (ok && limit && sent + n >= *limit) {
                    net::writeFull(fd, buf.data(), static_cast<std::size_t>(*limit - sent));
                    ok = false;
                    break;
                }
                ok = ok && net::writeAll(fd, buf);
                sent += n;
            }
            if (!ok || limit)
                break;  // a drop limit beyond the data still cuts before the response
        }
        if (!net::writeAll(fd, ptp::encodeParamsContainer(ptp::ContainerType::Response,
                                                          {reply.code, op->transactionId, reply.params})))
            break;
        // Queued events leave only now, behind the response.
        writer->end();
        // Runs only once the response has been written; events it raises are no longer queued.
        if (reply.afterResponse)
            reply.afterResponse();
    }
    // Every exit from the loop comes through here, which pairs with the registration above.
    m_camera.connectionClosed(id);
}

}  // namespace camsim
