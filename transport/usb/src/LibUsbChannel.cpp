/*
 * Carries PTP containers over a claimed USB interface, using blocking libusb transfers cut into
 * short slices so that the deadline and m_stop are looked at in between. findPtpInterface() picks
 * the endpoints, open() claims the interface and gives the handle to the channel, and read() and
 * write() move the bytes. Small reads ask the device for a whole buffer, and what the caller did
 * not want waits in m_buffer for the next read. Events arrive on a thread of their own, which is
 * joined before the handle is closed. When a transaction fails half way, abandon() cancels it and
 * resets the device.
 */
#include "LibUsbChannel.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "ktl/KTLErrors.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"
#include "ptp/Container.h"

namespace ktl {

namespace {

constexpr int kSliceMs = 250;  // longest single wait, so that a cut channel is noticed soon
constexpr std::size_t kBufferedRead = 64 * 1024;
constexpr std::size_t kMaxTransfer = 4u << 20;

// The still-image class requests, to the interface: cancel a transaction (u16 0x4001, u32 its identifier), reset
// the device, and get its status (u16 length, u16 response code, then the halted pipes).
constexpr std::uint8_t kCancelRequest = 0x64, kDeviceResetRequest = 0x66, kDeviceStatusRequest = 0x67;
constexpr std::uint8_t kToInterface = 0x21, kFromInterface = 0xA1;  // class request (0x20) to an interface (0x01)
constexpr unsigned kRequestMs = 1000;
// 40 tries with 25 ms between them make about one second of pauses, plus the time the requests
// themselves take.
constexpr int kStatusTries = 40;
constexpr auto kStatusPause = std::chrono::milliseconds(25);

int mapError(int rc)
{
    switch (rc) {
    case LIBUSB_ERROR_TIMEOUT: return KTL_ERR_TIMEOUT;
    case LIBUSB_ERROR_NO_MEM: return KTL_ERR_NO_RESOURCE;
    case LIBUSB_ERROR_BUSY:
    case LIBUSB_ERROR_ACCESS: return KTL_ERR_REFUSED;
    // A halted endpoint, or more data than the transfer had room for: the device is still there
    // but the exchange is broken.
    case LIBUSB_ERROR_PIPE:
    case LIBUSB_ERROR_OVERFLOW: return KTL_ERR_PROTOCOL;
    default: return KTL_ERR_DEVICE_LOST;  // no device, I/O error, interrupted
    }
}

int sliceOf(const Deadline& deadline)
{
    // A negative value is taken as no limit and still waits in slices. The lower bound matters
    // because libusb treats a timeout of 0 as unlimited: 600 ms left gives 250, 40 gives 40, and 0
    // gives 1.
    int left = deadline.pollMs();
    if (left < 0)
        return kSliceMs;
    return std::clamp(left, 1, kSliceMs);
}

}  // namespace

// Takes the first alternate setting that has both bulk pipes and writes out only then, so a false
// return leaves the caller's value as it was. The interrupt pipe is optional: without it
// interruptIn stays 0 and setEventHandler() starts no thread.
bool findPtpInterface(libusb_device* device, UsbPtpInterface& out)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0 || !config)
        return false;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& iface = config->interface[i];
        for (int a = 0; a < iface.num_altsetting && !found; ++a) {
            const libusb_interface_descriptor& alt = iface.altsetting[a];
            if (alt.bInterfaceClass != 6 || alt.bInterfaceSubClass != 1 || alt.bInterfaceProtocol != 1)
                continue;
            // A fresh record for each alternate setting, so that endpoints of two settings are
            // never mixed.
            UsbPtpInterface p;
            p.interfaceNumber = alt.bInterfaceNumber;
            p.altSetting = alt.bAlternateSetting;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                int type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
                bool in = (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
                if (type == LIBUSB_TRANSFER_TYPE_BULK && in) {
                    p.bulkIn = ep.bEndpointAddress;
                    // The packet size is later used as a divisor in read() and write(), so a
                    // descriptor that gives 0 falls back to 512.
                    p.maxPacket = ep.wMaxPacketSize ? ep.wMaxPacketSize : 512;
                } else if (type == LIBUSB_TRANSFER_TYPE_BULK) {
                    p.bulkOut = ep.bEndpointAddress;
                } else if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && in) {
                    p.interruptIn = ep.bEndpointAddress;
                }
            }
            if (p.bulkIn && p.bulkOut) {
                out = p;
                found = true;
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

int LibUsbChannel::open(libusb_device* device, const UsbPtpInterface& iface, std::unique_ptr<LibUsbChannel>& out)
{
    libusb_device_handle* handle = nullptr;
    if (int rc = libusb_open(device, &handle))
        return mapError(rc);
    // Lets libusb take the interface from a kernel driver on claiming and give it back on release.
    // The result is ignored because not every platform supports this; a real obstacle shows up in
    // the claim.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    if (int rc = libusb_claim_interface(handle, iface.interfaceNumber)) {
        // No channel owns the handle yet, so it has to be closed here. Once the constructor below
        // has run, the destructor does it.
        libusb_close(handle);
        return mapError(rc);
    }
    if (iface.altSetting)
        libusb_set_interface_alt_setting(handle, iface.interfaceNumber, iface.altSetting);
    out.reset(new LibUsbChannel(handle, iface));
    return KTL_ERR_NONE;
}

LibUsbChannel::LibUsbChannel(libusb_device_handle* handle, const UsbPtpInterface& iface)
    : m_handle(handle), m_iface(iface)
{
}

LibUsbChannel::~LibUsbChannel()
{
    m_stop = true;
    // The event thread uses m_handle, so it must end before the release and the close. It sees
    // m_stop after at most about one slice.
    if (m_eventThread.joinable())
        m_eventThread.join();
    libusb_release_interface(m_handle, m_iface.interfaceNumber);
    libusb_close(m_handle);
}

void LibUsbChannel::setEventHandler(EventHandler handler)
{
    // Set once by the link before any transfer; the event thread starts with it.
    m_handler = std::move(handler);
    // A second call replaces the handler but starts no second thread.
    if (m_iface.interruptIn && !m_eventThread.joinable())
        m_eventThread = std::thread([this] { eventLoop(); });
}

void LibUsbChannel::eventLoop()
{
    std::uint8_t buffer[64];
    while (!m_stop) {
        int got = 0;
        int rc = libusb_interrupt_transfer(m_handle, m_iface.interruptIn, buffer, sizeof buffer, &got, kSliceMs);
        if (rc == LIBUSB_ERROR_TIMEOUT)
            continue;
        if (rc != 0)
            return;  // the device left; the bulk pipes report it
        auto e = ptp::decodeParamsContainer(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)),
                                            ptp::ContainerType::Event);
        // The handler runs on the event thread, not on the one that reads and writes. Bytes that
        // do not decode as an event container are dropped and the loop goes on.
        if (e && m_handler)
            m_handler(EventRecord{e->code, e->transactionId, e->params});
    }
}

// Returns as soon as some bytes have arrived, not when length is reached; read() does the
// gathering. On an error got stays 0.
int LibUsbChannel::bulkIn(std::uint8_t* dst, int length, const Deadline& deadline, int& got)
{
    got = 0;
    for (;;) {
        if (m_stop)
            return KTL_ERR_DEVICE_LOST;
        int transferred = 0;
        int rc = libusb_bulk_transfer(m_handle, m_iface.bulkIn, dst, length, &transferred, sliceOf(deadline));
        if (rc == 0 && transferred == 0)
            continue;  // the zero-length packet that ends a container of a whole number of packets
        // A slice can run out after part of the data has come. Those bytes are already in dst and
        // will not be sent again, so they count as a success.
        if (rc == 0 || (rc == LIBUSB_ERROR_TIMEOUT && transferred > 0)) {
            got = transferred;
            return KTL_ERR_NONE;
        }
        if (rc != LIBUSB_ERROR_TIMEOUT)
            return mapError(rc);
        // Looked at only after a transfer, so even an expired deadline gets one short attempt and
        // data already waiting is still taken.
        if (deadline.expired())
            return KTL_ERR_TIMEOUT;
    }
}

// Returns libusb's own result, the number of bytes moved or a negative error, and not a KTL code;
// the callers compare it with libusb constants.
int LibUsbChannel::classRequest(std::uint8_t request, bool in, std::uint8_t* data, std::uint16_t length)
{
    return libusb_control_transfer(m_handle, in ? kFromInterface : kToInterface, request, 0,
                                   static_cast<std::uint16_t>(m_iface.interfaceNumber), data, length, kRequestMs);
}

void LibUsbChannel::clearPipes()
{
    libusb_clear_halt(m_handle, m_iface.bulkIn);
    libusb_clear_halt(m_handle, m_iface.bulkOut);
}

bool LibUsbChannel::waitIdle()
{
    for (int i = 0; i < kStatusTries; ++i) {
        std::uint8_t answer[64];
        const int n = classRequest(kDeviceStatusRequest, true, answer, sizeof answer);
        if (n == LIBUSB_ERROR_NO_DEVICE)
            return false;
        // Length and response code take 4 bytes, so a shorter answer cannot be judged. Like a
        // failed request, it leads to a pause and another try.
        if (n >= 4) {
            ptp::ByteReader r(answer, static_cast<std::size_t>(n));
            r.u16();
            const std::uint16_t code = r.u16();
            if (code == ptp::rc::OK)
                return true;
            if (code == ptp::rc::TransactionCancelled)
                clearPipes();
        }
        std::this_thread::sleep_for(kStatusPause);
    }
    return false;
}

void LibUsbChannel::abandon(std::uint32_t transactionId)
{
    // The device stops what it still sends or waits for of the transaction (one that halted its pipes has done
    // so already) and clears its halts; then the reset ends its session, which goes with this link, so that the
    // next open starts one afresh. Each step is bounded; a device that left gives up the rest at once.
    std::vector<std::uint8_t> cancel = ptp::ByteWriter().u16(ptp::ev::CancelTransaction).u32(transactionId).take();
    if (classRequest(kCancelRequest, false, cancel.data(), static_cast<std::uint16_t>(cancel.size())) ==
        LIBUSB_ERROR_NO_DEVICE)
        return;
    // Done even when the cancel request failed for a reason other than a missing device, since a
    // halted pipe would block the next transfer.
    clearPipes();
    waitIdle();
    if (classRequest(kDeviceResetRequest, false, nullptr, 0) == LIBUSB_ERROR_NO_DEVICE)
        return;
    waitIdle();
}

int LibUsbChannel::read(void* dst, std::size_t n, const Deadline& deadline, std::size_t& got)
{
    auto* out = static_cast<std::uint8_t*>(dst);
    const std::size_t packet = static_cast<std::size_t>(m_iface.maxPacket);
    got = 0;
    while (got < n) {
        // Bytes left from an earlier transfer go out first, as they precede whatever the device
        // sends next.
        if (m_bufferPos < m_buffer.size()) {
            std::size_t k = std::min(n - got, m_buffer.size() - m_bufferPos);
            std::memcpy(out + got, m_buffer.data() + m_bufferPos, k);
            m_bufferPos += k;
            got += k;
            continue;
        }
        std::size_t want = n - got;
        int r = 0;
        // With 512-byte packets the direct path starts at 8192 bytes. A read of 10000 asks for
        // 9728 straight into the destination, and if all of that comes, the last 272 go through
        // the buffer.
        if (want >= 16 * packet) {
            // Large reads go straight into the destination, in whole packets so that nothing can overflow it.
            std::size_t len = std::min(want - want % packet, kMaxTransfer);
            int err = bulkIn(out + got, static_cast<int>(len), deadline, r);
            got += static_cast<std::size_t>(r);
            if (err)
                return err;
            continue;
        }
        m_buffer.resize(kBufferedRead);
        m_bufferPos = 0;
        int err = bulkIn(m_buffer.data(), static_cast<int>(m_buffer.size()), deadline, r);
        // Cut to what really arrived. After an error that is 0, so the next read finds no stale
        // bytes.
        m_buffer.resize(static_cast<std::size_t>(r));
        if (err)
            return err;
    }
    return KTL_ERR_NONE;
}

int LibUsbChannel::write(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                         const Deadline& deadline)
{
    // One container is one run of packets: a transfer may not end short before its end.
    std::vector<std::uint8_t> whole(head.begin(), head.end());
    whole.insert(whole.end(), body.begin(), body.end());
    const std::size_t packet = static_cast<std::size_t>(m_iface.maxPacket);
    // Whole packets again, so that the boundary between two chunks does not look like the end of
    // the container.
    const std::size_t chunkSize = kMaxTransfer - kMaxTransfer % packet;
    std::size_t sent = 0;
    while (sent < whole.size()) {
        if (m_stop)
            return KTL_ERR_DEVICE_LOST;
        std::size_t chunk = std::min(chunkSize, whole.size() - sent);
        int transferred = 0;
        int rc = libusb_bulk_transfer(m_handle, m_iface.bulkOut, whole.data() + sent, static_cast<int>(chunk),
                                      &transferred, sliceOf(deadline));
        // Counted before the result is examined, because a timed-out transfer may have sent part
        // of the chunk; the retry goes on from there and does not repeat it.
        sent += static_cast<std::size_t>(transferred);
        if (rc == LIBUSB_ERROR_TIMEOUT && !deadline.expired())
            continue;
        if (rc != 0)
            return mapError(rc);
    }
    // The receiver knows the end by a short packet. With 512-byte packets, 1000 bytes end in one
    // of 488, but 1024 fill two exactly and need an empty packet after them.
    if (whole.size() % packet == 0) {
        int transferred = 0;
        int rc = libusb_bulk_transfer(m_handle, m_iface.bulkOut, whole.data(), 0, &transferred, sliceOf(deadline));
        if (rc != 0)
            return mapError(rc);
    }
    return KTL_ERR_NONE;
}

}  // namespace ktl
