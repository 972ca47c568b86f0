/*
 * Answers just enough of the connection set-up for a client to go on, then leaves it waiting. The
 * constructor binds a listener and starts a thread that accepts connections one at a time: over
 * USB each hello gets an identity, while otherwise connections are taken in pairs, command first
 * and event second. Accepted sockets stay open until the destructor, so the client meets silence,
 * not a closed connection. That thread alone touches the socket list until it is joined, so the
 * list needs no lock.
 */
#include "SilentCamera.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Datasets.h"
#include "ptp/PtpIpPacket.h"
#include "ptp/VirtualUsbLink.h"
#include "testsupport/Loopback.h"

namespace ktltest {

namespace {
// Loops because a stream may deliver fewer bytes than asked for. False means the peer closed or
// the receive failed, and dst may then be partly filled.
bool readAll(int fd, void* dst, std::size_t n)
{
    auto* p = static_cast<std::uint8_t*>(dst);
    while (n) {
        ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

void writeAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return; the signal would otherwise
        // end the test process.
        ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (r <= 0)
            return;
        done += static_cast<std::size_t>(r);
    }
}

// Reads one PTP/IP packet's bytes (length first).
bool skipPacket(int fd)
{
    std::uint8_t head[8];
    if (!readAll(fd, head, sizeof head))
        return false;
    std::uint32_t length = ptp::ByteReader(head, 4).u32();
    // The length counts the 8-byte header too: 28 leaves 20 bytes to take, 8 or less leaves none.
    std::vector<std::uint8_t> rest(length > 8 ? length - 8 : 0);
    return rest.empty() || readAll(fd, rest.data(), rest.size());
}
}  // namespace

SilentCamera::SilentCamera(LinkKind kind) : m_kind(kind)
{
    if (overUsb(kind)) {
        m_endpoint = m_dir.file("silent.sock");
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, m_endpoint.c_str(), sizeof addr.sun_path - 1);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("bind");
    } else {
        m_endpoint = testsupport::uniqueLoopbackAddress();
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(ptp::ip::kPort);
        inet_pton(AF_INET, m_endpoint.c_str(), &addr.sin_addr);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("bind");
    }
    ::listen(m_listener, 4);
    // Started last, since serve() polls the bound listener at once.
    m_thread = std::thread([this] { serve(); });
}

SilentCamera::~SilentCamera()
{
    m_stop = true;
    // Joined before the closes, so that serve() cannot use or add a descriptor meanwhile.
    m_thread.join();
    for (int fd : m_connections)
        ::close(fd);
    ::close(m_listener);
}

void SilentCamera::serve()
{
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        // The short wait lets the loop look at m_stop about every 50 ms while nobody connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Stored before the exchange: the count that tells command from event includes this
        // socket, and the destructor closes it even if the exchange fails.
        m_connections.push_back(fd);
        if (overUsb(m_kind)) {
            std::uint8_t hello[ptp::vusb::kHelloSize];
            if (readAll(fd, hello, sizeof hello))
                writeAll(fd, ptp::vusb::encodeIdentity({0xF1C0, 0x0200, "KORVALUX", "Q-SILENT", "0"}));
        } else if (m_connections.size() % 2 == 1) {
            if (skipPacket(fd))
                writeAll(fd, ptp::ip::encode(ptp::ip::InitCommandAck{1, {}, "silent", ptp::ip::kProtocolVersion}));
        } else {
            if (skipPacket(fd))
                writeAll(fd, ptp::ip::encode(ptp::ip::InitEventAck{}));
            // Detection reads the device information once; only later connections meet the silence.
            int command = m_connections[m_connections.size() - 2];
            // With 2 sockets the command connection is index 0 and its next packet is taken as the
            // request. With 4 it is index 2, but the size test fails first and the request stays
            // unread.
            if (m_connections.size() == 2 && skipPacket(command)) {
                ptp::DeviceInfo info;
                info.manufacturer = "KORVALUX";
                info.model = "Q-SILENT";
                ptp::ByteWriter w;
                info.encode(w);
                writeAll(command, ptp::ip::encode(ptp::ip::StartData{0, w.size()}));
                writeAll(command, ptp::ip::encode(ptp::ip::EndData{0, w.buffer()}));
                writeAll(command, ptp::ip::encode(ptp::ip::OperationResponse{0x2001, 0, {}}));
            }
        }
        // From here on everything sent is taken and nothing is answered.
    }
}

}  // namespace ktltest
