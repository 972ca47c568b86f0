// The still-image class requests and clearing a halted pipe. Cancel ends the transaction in progress: what the
// camera still sends of it is dropped. Device status answers u16 length, u16 code (OK, Device Busy while a
// cancelled transaction is still being dropped, Transaction Cancelled while a pipe is halted) and the address of
// each halted pipe as a u32. Device reset brings the device back to idle without a session: the camera's link is
// closed and opened again.
#include <libusb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "SimulatedDevice.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace usbstandin {

namespace {

constexpr std::uint16_t kCancelCode = 0x4001;  // the CancelTransaction event code names the cancellation
constexpr unsigned kDrainMs = 500;
constexpr unsigned kHandshakeMs = 2000;

}  // namespace

int SimulatedDevice::classRequest(std::uint8_t request, std::uint8_t* data, std::uint16_t length)
{
    switch (request) {
    case kCancelRequest: return cancel(data, length);
    case kDeviceResetRequest: return reset();
    case kDeviceStatusRequest: return statusAnswer(data, length);
    default: return LIBUSB_ERROR_PIPE;  // a request the device does not know stalls the control pipe
    }
}

int SimulatedDevice::clearHalt(std::uint8_t endpoint)
{
    std::lock_guard out(m_outMutex);
    std::lock_guard lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    switch (endpoint) {
    case kBulkIn: m_haltIn = false; break;
    case kBulkOut:
        // The host starts its next container afresh.
        m_haltOut = false;
        m_outLeft = 0;
        m_outZlpDue = false;
        break;
    case kInterruptIn: m_haltInterrupt = false; break;
    default: return LIBUSB_ERROR_NOT_FOUND;
    }
    return 0;
}

int SimulatedDevice::cancel(const std::uint8_t* data, std::uint16_t length)
{
    ptp::ByteReader r(data, length);
    const std::uint16_t code = r.u16();
    const std::uint32_t transactionId = r.u32();
    if (!r.ok() || length != 6 || code != kCancelCode)
        return LIBUSB_ERROR_PIPE;
    {
        std::lock_guard lock(m_mutex);
        if (m_gone)
            return LIBUSB_ERROR_NO_DEVICE;
    }
    bool sending = false;
    bool current = false;
    {
        std::lock_guard out(m_outMutex);
        sending = m_outLeft > 0 && m_outTransaction == transactionId;
        current = m_outTransaction == transactionId;
    }
    // The camera waits for the rest of data the host was sending, and its link cannot tell it otherwise: the
    // device starts afresh.
    if (sending)
        return reset();
    std::lock_guard in(m_inMutex);
    takeStream();
    if (current && m_answered != transactionId) {
        if (m_current.open && m_current.transactionId == transactionId)
            abandonContainer();
        else if (!m_current.open)
            m_dropTransaction = transactionId;
    }
    giveStream();
    return 0;
}

bool SimulatedDevice::drainCancelled(const Deadline& deadline)
{
    while ((m_skip > 0 || m_dropTransaction) && !m_current.open) {
        const Unit unit = readUnit(deadline, false);
        if (unit == Unit::TimedOut || unit == Unit::Closed)
            return false;
    }
    return true;
}

int SimulatedDevice::statusAnswer(std::uint8_t* data, std::uint16_t length)
{
    bool busy = false;
    {
        std::lock_guard in(m_inMutex);
        takeStream();
        busy = !drainCancelled(Deadline::afterMs(kDrainMs));
        giveStream();
    }
    std::lock_guard lock(m_mutex);
    if (m_gone)
        return LIBUSB_ERROR_NO_DEVICE;
    std::vector<std::uint32_t> halted;
    if (m_haltIn)
        halted.push_back(kBulkIn);
    if (m_haltOut)
        halted.push_back(kBulkOut);
    if (m_haltInterrupt)
        halted.push_back(kInterruptIn);
    const std::uint16_t code = !halted.empty() ? ptp::rc::TransactionCancelled
                               : busy          ? ptp::rc::DeviceBusy
                                               : ptp::rc::OK;
    ptp::ByteWriter w;
    w.u16(static_cast<std::uint16_t>(4 + 4 * halted.size())).u16(code);
    for (std::uint32_t endpoint : halted)
        w.u32(endpoint);
    const std::vector<std::uint8_t> answer = w.take();
    const std::size_t n = std::min<std::size_t>(answer.size(), length);
    std::memcpy(data, answer.data(), n);
    return static_cast<int>(n);
}

int SimulatedDevice::reset()
{
    std::lock_guard in(m_inMutex);
    std::lock_guard out(m_outMutex);
    takeStream();
    int old = -1;
    {
        std::lock_guard lock(m_mutex);
        old = m_fd;
    }
    // The camera ends the old link, and its session with it, before the new one is made: it closes its end once
    // it has read the end of what the device sent, and whatever it still sent on the old link is dropped.
    ::shutdown(old, SHUT_WR);
    const Deadline closing = Deadline::afterMs(kHandshakeMs);
    for (;;) {
        std::uint8_t scratch[16 * 1024];
        std::size_t got = 0;
        if (readSome(old, -1, scratch, sizeof scratch, closing, got) != Io::Done)
            break;
    }
    ptp::vusb::Identity identity;
    const int fd = handshake(m_path, identity);
    {
        std::lock_guard lock(m_mutex);
        if (fd >= 0) {
            m_fd = fd;
            ::close(old);
        } else {
            m_gone = true;
        }
        m_haltIn = m_haltOut = m_haltInterrupt = false;
        m_events.clear();
    }
    m_headGot = 0;
    m_stash.clear();
    m_stashPos = 0;
    m_current = Container{};
    m_skip = 0;
    m_dropTransaction.reset();
    m_answered.reset();
    m_zlpPending = false;
    m_armedFault.reset();
    m_fault.reset();
    m_outLeft = m_outLength = 0;
    m_outZlpDue = false;
    giveStream();
    return fd >= 0 ? 0 : LIBUSB_ERROR_NO_DEVICE;
}

}  // namespace usbstandin
