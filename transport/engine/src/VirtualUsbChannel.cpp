/*
 * Carries a byte channel over a Unix socket. Connecting sends a hello and reads the other side's
 * identity record before the channel object is made; after that, reads and writes pass bytes
 * through with no framing of their own.
 */
#include "engine/VirtualUsbChannel.h"

#include "ktl/KTLErrors.h"
#include "ptp/ByteReader.h"

namespace ktl {

namespace vusb = ptp::vusb;

int VirtualUsbChannel::connect(const std::string& path, const Deadline& deadline,
                               std::unique_ptr<VirtualUsbChannel>& out, vusb::Identity& identity)
{
    Socket socket;
    if (int err = Socket::connectUnix(path, deadline, socket))
        return err;
    auto hello = vusb::encodeHello();
    if (int err = socket.writeAll(hello.data(), hello.size(), deadline))
        return err;
    std::vector<std::uint8_t> record(4);
    if (int err = socket.readExact(record.data(), record.size(), deadline))
        return err;
    std::uint32_t length = ptp::ByteReader(record).u32();
    // The length includes its own 4 bytes, so 40 means 36 more to read. The lower bound keeps
    // length - 4 from wrapping, the upper one limits the buffer.
    if (length < 12 || length > vusb::kMaxIdentity)
        return KTL_ERR_PROTOCOL;
    record.resize(length);
    if (int err = socket.readExact(record.data() + 4, length - 4, deadline))
        return err;
    auto decoded = vusb::decodeIdentity(record);
    if (!decoded)
        return KTL_ERR_PROTOCOL;
    identity = *decoded;
    out.reset(new VirtualUsbChannel(std::move(socket)));
    return KTL_ERR_NONE;
}

int VirtualUsbChannel::read(void* dst, std::size_t n, const Deadline& deadline, std::size_t& got)
{
    return m_socket.readExact(dst, n, deadline, &got);
}

int VirtualUsbChannel::write(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                             const Deadline& deadline)
{
    // Two writes save joining the buffers; on a stream the reader sees one run of bytes.
    if (int err = m_socket.writeAll(head.data(), head.size(), deadline))
        return err;
    return body.empty() ? KTL_ERR_NONE : m_socket.writeAll(body.data(), body.size(), deadline);
}

}  // namespace ktl
