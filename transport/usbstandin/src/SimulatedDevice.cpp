/*
 * Connects to a camera's Unix socket, swaps a hello for its identity, and sorts the incoming byte
 * stream into events, fault records and bulk containers. The socket's read side passes between
 * pipes: takeStream claims it, readUnit consumes one unit, giveStream hands it back. Events queue
 * for interruptIn, which reads the socket itself while it is idle; bulk headers are stashed for
 * whichever pipe carries the container. Shared flags sit under m_mutex with m_changed announcing
 * changes, while the parsing state belongs to the current holder of the read side and needs no
 * lock.
 */
#include "SimulatedDevice.h"

#include <libusb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "ptp/ByteReader.h"
#include "ptp/Container.h"

namespace usbstandin {

namespace {

constexpr unsigned kHandshakeMs = 2000;

}  // namespace

// Returns a connected descriptor the caller owns, or -1 with identity left untouched. One deadline
// covers the hello and both reads, so a slow peer cannot stretch the exchange step by step.
int SimulatedDevice::handshake(const std::string& path, ptp::vusb::Identity& identity)
{
    const int fd = connectUnix(path);
    if (fd < 0)
        return -1;
    const Deadline deadline = Deadline::afterMs(kHandshakeMs);
    const std::vector<std::uint8_t> hello = ptp::vusb::encodeHello(ptp::vusb::kDeviceVersion);
    std::vector<std::uint8_t> record(4);
    std::size_t n = 0;
    bool ok = writeAll(fd, hello.data(), hello.size(), deadline, n) == Io::Done &&
              readExact(fd, record.data(), record.size(), deadline, n) == Io::Done;
    if (ok) {
        const std::uint32_t length = ptp::ByteReader(record).u32();
        // The length counts its own four bytes, so the lower bound also keeps length - 4 from
        // wrapping. A length of 40 grows the record to 40, keeps the first 4 bytes and reads 36
        // more.
        ok = length >= 12 && length <= ptp::vusb::kMaxIdentity;
        if (ok) {
            record.resize(length);
            ok = readExact(fd, record.data() + 4, length - 4, deadline, n) == Io::Done;
        }
    }
    std::optional<ptp::vusb::Identity> decoded = ok ? ptp::vusb::decodeIdentity(record) : std::nullopt;
    if (!decoded) {
        ::close(fd);
        return -1;
    }
    identity = *decoded;
    return fd;
}

std::unique_ptr<SimulatedDevice> SimulatedDevice::plugIn(const std::string& socketPath)
{
    ptp::vusb::Identity identity;
    const int fd = handshake(socketPath, identity);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<SimulatedDevice>(new SimulatedDevice(socketPath, fd, identity));
}

SimulatedDevice::SimulatedDevice(std::string path, int fd, ptp::vusb::Identity identity)
    : m_path(std::move(path)), m_identity(std::move(identity)), m_fd(fd),
      m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

SimulatedDevice::~SimulatedDevice()
{
    ::close(m_fd);
    if (m_wake >= 0)
        ::close(m_wake);
}

// Polls the link without consuming bytes. Marking the loss here also wakes an interruptIn waiting
// on m_changed, which then returns NO_DEVICE.
bool SimulatedDevice::present()
{
    std::lock_guard lock(m_mutex);
    if (!m_gone && peerClosed(m_fd)) {
        m_gone = true;
        m_changed.notify_all();
    }
    return !m_gone;
}

// Takes m_mutex itself, so it must be called without it, and so must readUnit, which calls this on
// a closed link.
void SimulatedDevice::lose()
{
    std::lock_guard lock(m_mutex);
    m_gone = true;
    m_changed.notify_all();
}

int SimulatedDevice::claim(const void* owner, bool detachKernelDriver)
{
    std::lock_guard lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    // A repeated claim by the same owner passes and succeeds.
    if (m_owner && m_owner != owner)
        return LIBUSB_ERROR_BUSY;
    if (m_kernelDriver) {
        if (!detachKernelDriver)
            return LIBUSB_ERROR_BUSY;  // the kernel holds the interface
        m_kernelDriver = false;
        // Remembers that the claim did the detaching, so release gives the interface back to the
        // kernel driver.
        m_reattach = true;
    }
    m_owner = owner;
    return 0;
}

void SimulatedDevice::release(const void* owner)
{
    std::lock_guard lock(m_mutex);
    if (m_owner != owner)
        return;
    m_owner = nullptr;
    if (m_reattach)
        m_kernelDriver = true;
    m_reattach = false;
}

bool SimulatedDevice::kernelDriverActive()
{
    std::lock_guard lock(m_mutex);
    return m_kernelDriver;
}

int SimulatedDevice::detachKernelDriver(bool detach)
{
    std::lock_guard lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    // Already in the requested state: detaching finds no driver, attaching finds one in place.
    if (detach == !m_kernelDriver)
        return detach ? LIBUSB_ERROR_NOT_FOUND : LIBUSB_ERROR_BUSY;
    if (!detach && m_owner)
        return LIBUSB_ERROR_BUSY;
    m_kernelDriver = !detach;
    // An explicit change overrides the automatic one, so a later release leaves the driver as set
    // here.
    m_reattach = false;
    return 0;
}

// Blocks until the read side is free. Raising m_streamWanted first keeps interruptIn from picking
// the stream up again between its giveStream and this thread's wake-up.
void SimulatedDevice::takeStream()
{
    std::unique_lock lock(m_mutex);
    ++m_streamWanted;
    while (m_reading) {
        const std::uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);  // the interrupt pipe waiting in poll() lets go
        m_changed.wait(lock);
    }
    --m_streamWanted;
    m_reading = true;
}

void SimulatedDevice::giveStream()
{
    std::lock_guard lock(m_mutex);
    m_reading = false;
    // interruptIn may not touch m_current, so it gets this copy. With a container open, the next
    // socket bytes may be payload, which readUnit would misread as a header.
    m_containerOpen = m_current.open;
    m_changed.notify_all();
}

// Progress stays in m_headGot across time-outs and wake-ups, so the next holder resumes
// mid-header. After 5 of 12 bytes, the next call asks for 7.
Io SimulatedDevice::fillHead(std::size_t n, const Deadline& deadline, bool wakeable)
{
    while (m_headGot < n) {
        std::size_t got = 0;
        Io io = readSome(m_fd, wakeable ? m_wake : -1, m_head + m_headGot, n - m_headGot, deadline, got);
        m_headGot += got;
        if (io != Io::Done)
            return io;
    }
    return Io::Done;
}

// Reads one unit, or one piece of skipped payload. The caller must hold the read side but not
// m_mutex. An interrupted call can be repeated: m_headGot is cleared once the unit's head is
// complete, so parsing restarts from the same bytes.
SimulatedDevice::Unit SimulatedDevice::readUnit(const Deadline& deadline, bool wakeable)
{
    auto unitOf = [this](Io io) {
        if (io == Io::Closed)
            lose();
        return io == Io::TimedOut ? Unit::TimedOut : io == Io::Woken ? Unit::Woken : Unit::Closed;
    };
    // Leftover payload of a dropped container goes first, up to 16 KiB a call, since the next
    // header starts right behind it.
    if (m_skip > 0) {
        std::uint8_t scratch[16 * 1024];
        std::size_t got = 0;
        Io io = readSome(m_fd, wakeable ? m_wake : -1, scratch,
                         static_cast<std::size_t>(std::min<std::uint64_t>(m_skip, sizeof scratch)), deadline, got);
        m_skip -= got;
        return io == Io::Done ? Unit::Dropped : unitOf(io);
    }
    if (Io io = fillHead(ptp::kContainerHeaderSize, deadline, wakeable); io != Io::Done)
        return unitOf(io);
    ptp::ByteReader r(m_head, ptp::kContainerHeaderSize);
    const std::uint32_t length = r.u32();
    const std::uint16_t type = r.u16();
    r.u16();
    const std::uint32_t transactionId = r.u32();

    if (type == ptp::vusb::kFaultRecordType) {
        if (Io io = fillHead(ptp::vusb::kFaultRecordSize, deadline, wakeable); io != Io::Done)
            return unitOf(io);
        m_headGot = 0;
        m_armedFault = ptp::vusb::decodeFault(std::span<const std::uint8_t>(m_head, ptp::vusb::kFaultRecordSize));
        if (!m_armedFault)
            return unitOf(Io::Closed);
        return Unit::Fault;
    }
    const bool data = type == static_cast<std::uint16_t>(ptp::ContainerType::Data);
    const bool event = type == static_cast<std::uint16_t>(ptp::ContainerType::Event);
    const bool response = type == static_cast<std::uint16_t>(ptp::ContainerType::Response);
    // Events and responses must fit m_head whole; data may be longer because its payload stays in
    // the socket.
    if ((!data && !event && !response) || length < ptp::kContainerHeaderSize || (!data && length > sizeof m_head))
        return unitOf(Io::Closed);  // not a camera's stream any more
    if (!data) {
        if (Io io = fillHead(length, deadline, wakeable); io != Io::Done)
            return unitOf(io);
    }
    m_headGot = 0;
    if (event) {
        std::lock_guard lock(m_mutex);
        m_events.emplace_back(m_head, m_head + length);
        m_changed.notify_all();
        return Unit::Event;
    }
    // A cancelled transaction loses its data through m_skip, but the mark stays until its response
    // arrives and ends it.
    if (m_dropTransaction && *m_dropTransaction == transactionId) {
        if (data) {
            m_skip = length - ptp::kContainerHeaderSize;
        } else {
            m_dropTransaction.reset();
            m_answered = transactionId;  // over: a cancel of it has nothing left to drop
        }
        return Unit::Dropped;
    }
    m_stash.assign(m_head, m_head + (data ? ptp::kContainerHeaderSize : length));
    m_stashPos = 0;
    m_current = Container{true, data, transactionId, length, 0};
    if (data && m_armedFault) {
        // Data containers take the armed fault; responses leave it armed. The position counts the
        // header and rounds down to a packet boundary: 12 + 1000 = 1012 becomes 512.
        const std::uint64_t at = ptp::kContainerHeaderSize + m_armedFault->afterBytes;
        m_fault = ActiveFault{*m_armedFault, at - at % kBulkPacket, std::nullopt};
        m_armedFault.reset();
    }
    return Unit::Bulk;
}

// Loops over the shared state until an event, a halt, a loss or the deadline ends it. A lost
// device or halted pipe wins over events still queued.
int SimulatedDevice::interruptIn(std::uint8_t* data, int length, int& transferred, unsigned timeoutMs)
{
    transferred = 0;
    const Deadline deadline = Deadline::afterMs(timeoutMs);
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_gone)
            return LIBUSB_ERROR_NO_DEVICE;
        if (m_haltInterrupt)
            return LIBUSB_ERROR_PIPE;
        if (!m_events.empty()) {
            std::vector<std::uint8_t> e = std::move(m_events.front());
            m_events.pop_front();
            const std::size_t n = std::min(e.size(), static_cast<std::size_t>(std::max(length, 0)));
            std::memcpy(data, e.data(), n);
            transferred = static_cast<int>(n);
            // The event is already off the queue, so its tail is lost: 24 bytes into a 16-byte
            // buffer gives 16 and OVERFLOW.
            return n < e.size() ? LIBUSB_ERROR_OVERFLOW : 0;
        }
        if (deadline.passed())
            return LIBUSB_ERROR_TIMEOUT;
        if (!m_reading && m_streamWanted == 0 && !m_containerOpen) {
            // Nothing else reads the camera's stream: read it here until an event comes or a bulk pipe wants it.
            m_reading = true;
            // readUnit locks m_mutex to queue an event or report a loss. Its result can be ignored
            // because the checks at the top of the loop see what it changed.
            lock.unlock();
            readUnit(deadline, true);
            giveStream();
            lock.lock();
            continue;
        }
        if (std::optional<Clock::time_point> end = deadline.end())
            m_changed.wait_until(lock, *end);
        else
            m_changed.wait(lock);
    }
}

}  // namespace usbstandin
