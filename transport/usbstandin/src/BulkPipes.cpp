// The bulk pipes: containers in packets of 512 bytes. A transfer from the device ends when the buffer is full or a
// packet shorter than 512 bytes arrives; a container whose length is a multiple of 512 is followed by a zero-length
// packet, which a transfer that ended full leaves for the next one. A transfer to the device must keep the same
// framing, or the device halts the pipe.
#include <libusb.h>

#include <cstring>

#include "SimulatedDevice.h"
#include "ptp/ByteReader.h"
#include "ptp/Container.h"

namespace usbstandin {

std::size_t SimulatedDevice::fromStash(std::uint8_t* dst, std::size_t n)
{
    const std::size_t k = std::min(n, m_stash.size() - m_stashPos);
    if (k)
        std::memcpy(dst, m_stash.data() + m_stashPos, k);
    m_stashPos += k;
    if (m_stashPos == m_stash.size()) {
        m_stash.clear();
        m_stashPos = 0;
    }
    return k;
}

void SimulatedDevice::abandonContainer()
{
    const std::uint64_t stashed = m_stash.size() - m_stashPos;
    m_skip += m_current.length - m_current.pos - stashed;
    m_stash.clear();
    m_stashPos = 0;
    if (m_current.data)
        m_dropTransaction = m_current.transactionId;  // its response goes with it
    m_current = Container{};
    m_fault.reset();
}

int SimulatedDevice::pipeState(const bool& halted)
{
    std::lock_guard lock(m_mutex);
    return m_gone ? LIBUSB_ERROR_NO_DEVICE : halted ? LIBUSB_ERROR_PIPE : 0;
}

int SimulatedDevice::halt(bool& pipe)
{
    std::lock_guard lock(m_mutex);
    pipe = true;
    return LIBUSB_ERROR_PIPE;
}

int SimulatedDevice::bulkIn(std::uint8_t* data, int length, int& transferred, unsigned timeoutMs)
{
    transferred = 0;
    if (length < 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    std::lock_guard in(m_inMutex);
    if (int rc = pipeState(m_haltIn))
        return rc;
    const Deadline deadline = Deadline::afterMs(timeoutMs);
    takeStream();
    struct Give {
        SimulatedDevice* device;
        ~Give() { device->giveStream(); }
    } give{this};
    if (m_zlpPending) {
        m_zlpPending = false;
        return 0;
    }
    const std::size_t size = static_cast<std::size_t>(length);
    std::size_t got = 0;
    auto done = [&](int rc) {
        transferred = static_cast<int>(got);
        return rc;
    };
    for (;;) {
        if (!m_current.open) {
            const Unit unit = readUnit(deadline, false);
            if (unit == Unit::Closed)
                return done(LIBUSB_ERROR_NO_DEVICE);
            if (unit == Unit::TimedOut)
                return done(LIBUSB_ERROR_TIMEOUT);
            continue;
        }
        const std::uint64_t left = m_current.length - m_current.pos;
        std::uint64_t allowed = left;
        if (m_fault && m_current.pos >= m_fault->at) {
            if (m_fault->record.fault == ptp::vusb::Fault::Stall) {
                // The device gives the transaction up: the rest of it never comes.
                abandonContainer();
                return done(halt(m_haltIn));
            }
            const Clock::time_point now = Clock::now();
            if (!m_fault->resume && m_fault->record.milliseconds)
                m_fault->resume = now + std::chrono::milliseconds(m_fault->record.milliseconds);
            if (m_fault->resume && now >= *m_fault->resume) {
                m_fault.reset();
                continue;
            }
            const Deadline wait = m_fault->resume ? deadline.earlier(*m_fault->resume) : deadline;
            std::unique_lock lock(m_mutex);
            if (std::optional<Clock::time_point> end = wait.end())
                m_changed.wait_until(lock, *end, [&] { return m_gone; });
            else
                m_changed.wait(lock, [&] { return m_gone; });
            if (m_gone)
                return done(LIBUSB_ERROR_NO_DEVICE);
            if (deadline.passed())
                return done(LIBUSB_ERROR_TIMEOUT);
            continue;
        }
        if (m_fault)
            allowed = std::min(left, m_fault->at - m_current.pos);

        const std::size_t room = size - got;
        std::size_t n = 0;
        bool overflow = false;
        if (room >= allowed) {
            n = static_cast<std::size_t>(allowed);
        } else {
            n = room - room % kBulkPacket;
            overflow = room % kBulkPacket != 0;
        }
        std::size_t k = fromStash(data + got, n);
        got += k;
        m_current.pos += k;
        if (k < n) {
            std::size_t r = 0;
            const Io io = readExact(m_fd, data + got, n - k, deadline, r);
            got += r;
            m_current.pos += r;
            if (io == Io::Closed) {
                lose();
                return done(LIBUSB_ERROR_NO_DEVICE);
            }
            if (io != Io::Done) {
                // Only whole packets have arrived; the part of one waits for the next transfer.
                const std::size_t tail = std::min<std::size_t>(got, m_current.pos % kBulkPacket);
                m_stash.assign(data + got - tail, data + got);
                m_stashPos = 0;
                got -= tail;
                m_current.pos -= tail;
                return done(LIBUSB_ERROR_TIMEOUT);
            }
        }
        if (m_current.pos == m_current.length) {
            if (!m_current.data)
                m_answered = m_current.transactionId;
            m_zlpPending = got == size && m_current.length % kBulkPacket == 0;
            m_current = Container{};
            m_fault.reset();  // a fault beyond the container's end has nothing to act on
            return done(0);
        }
        if (overflow) {
            // The next packet does not fit into what is left of the buffer: it is lost, as on a bus.
            std::uint64_t packet = std::min<std::uint64_t>(kBulkPacket, m_current.length - m_current.pos);
            std::uint8_t lost[kBulkPacket];
            std::size_t fromBuffer = fromStash(lost, static_cast<std::size_t>(packet));
            std::size_t r = 0;
            if (fromBuffer < packet &&
                readExact(m_fd, lost, static_cast<std::size_t>(packet) - fromBuffer, deadline, r) != Io::Done)
                return done(LIBUSB_ERROR_OVERFLOW);
            m_current.pos += packet;
            if (m_current.pos == m_current.length) {
                m_zlpPending = m_current.length % kBulkPacket == 0;
                m_current = Container{};
            }
            return done(LIBUSB_ERROR_OVERFLOW);
        }
        if (got == size)
            return done(0);
    }
}

int SimulatedDevice::bulkOut(const std::uint8_t* data, int length, int& transferred, unsigned timeoutMs)
{
    transferred = 0;
    if (length < 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    std::lock_guard out(m_outMutex);
    if (int rc = pipeState(m_haltOut))
        return rc;
    const std::uint64_t size = static_cast<std::uint64_t>(length);
    if (size == 0) {
        m_outZlpDue = false;  // the zero-length packet that ends a container of whole packets
        return 0;
    }
    if (m_outZlpDue)
        return halt(m_haltOut);  // a container of whole packets was not ended
    if (m_outLeft == 0) {
        ptp::ByteReader r(data, static_cast<std::size_t>(size));
        m_outLength = r.u32();
        const std::uint16_t type = r.u16();
        r.u16();
        const std::uint32_t transactionId = r.u32();
        if (!r.ok() || m_outLength < ptp::kContainerHeaderSize)
            return halt(m_haltOut);
        m_outLeft = m_outLength;
        if (type == static_cast<std::uint16_t>(ptp::ContainerType::Command))
            m_outTransaction = transactionId;
    }
    // A transfer holds one container, in whole packets but for its last.
    if (size > m_outLeft || (size < m_outLeft && size % kBulkPacket != 0))
        return halt(m_haltOut);
    std::size_t put = 0;
    const Io io = writeAll(m_fd, data, static_cast<std::size_t>(size), Deadline::afterMs(timeoutMs), put);
    transferred = static_cast<int>(put);
    m_outLeft -= put;
    if (io == Io::Closed) {
        lose();
        return LIBUSB_ERROR_NO_DEVICE;
    }
    if (io != Io::Done)
        return LIBUSB_ERROR_TIMEOUT;
    m_outZlpDue = m_outLeft == 0 && m_outLength % kBulkPacket == 0;
    return 0;
}

}  // namespace usbstandin
