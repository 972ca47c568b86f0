#pragma once
// One simulated camera plugged into the stand-in's bus: its virtual USB link seen as the still-image interface
// of a USB device. The link's byte stream becomes what the pipes of a real camera carry: containers in packets of
// 512 bytes on the bulk pipes, each ending with a short or a zero-length packet, and events on the interrupt pipe.
// The device also answers the still-image class requests (cancel, device reset, device status), halts a pipe on
// a fault record or a framing error until the host clears it, and reports LIBUSB_ERROR_NO_DEVICE once the camera
// has closed its link (unplugged).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "StreamIo.h"
#include "ptp/VirtualUsbLink.h"

namespace usbstandin {

constexpr std::uint8_t kBulkIn = 0x81, kBulkOut = 0x02, kInterruptIn = 0x83;
constexpr int kBulkPacket = 512, kInterruptPacket = 64;

// The still-image class requests, addressed to the interface.
constexpr std::uint8_t kCancelRequest = 0x64, kDeviceResetRequest = 0x66, kDeviceStatusRequest = 0x67;

class SimulatedDevice {
public:
    // Connects to the camera's socket and reads its identity; null when no camera answers there.
    static std::unique_ptr<SimulatedDevice> plugIn(const std::string& socketPath);
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    const ptp::vusb::Identity& identity() const { return m_identity; }
    const std::string& socketPath() const { return m_path; }
    // False once the camera has closed its link.
    bool present();

    // The interface's owner (a device handle): one at a time. A kernel driver holds it until detached.
    int claim(const void* owner, bool detachKernelDriver);
    void release(const void* owner);
    bool kernelDriverActive();
    int detachKernelDriver(bool detach);

    // Transfers: a libusb result code; transferred receives the bytes moved, also on failure.
    int bulkOut(const std::uint8_t* data, int length, int& transferred, unsigned timeoutMs);
    int bulkIn(std::uint8_t* data, int length, int& transferred, unsigned timeoutMs);
    int interruptIn(std::uint8_t* data, int length, int& transferred, unsigned timeoutMs);
    int clearHalt(std::uint8_t endpoint);
    // A class request to the interface: the bytes answered (0 for requests without data) or a libusb error.
    int classRequest(std::uint8_t request, std::uint8_t* data, std::uint16_t length);

private:
    // What one read of the socket by the pipe that holds it found.
    enum class Unit { Bulk, Event, Fault, Dropped, TimedOut, Woken, Closed };
    struct Container {
        bool open = false;  // a data or response container being carried on the bulk-in pipe
        bool data = false;
        std::uint32_t transactionId = 0;
        std::uint64_t length = 0;
        std::uint64_t pos = 0;  // bytes of it handed to the host
    };
    struct ActiveFault {
        ptp::vusb::FaultRecord record;
        std::uint64_t at = 0;  // position in the container, on a packet boundary
        std::optional<Clock::time_point> resume;
    };

    SimulatedDevice(std::string path, int fd, ptp::vusb::Identity identity);
    static int handshake(const std::string& path, ptp::vusb::Identity& identity);

    // The socket's read side belongs to one pipe at a time. The interrupt pipe reads while nothing else does and
    // gives the socket up when a bulk-in transfer or a request wants it.
    void takeStream();
    void giveStream();
    Unit readUnit(const Deadline& deadline, bool wakeable);
    Io fillHead(std::size_t n, const Deadline& deadline, bool wakeable);
    std::size_t fromStash(std::uint8_t* dst, std::size_t n);
    void abandonContainer();
    bool drainCancelled(const Deadline& deadline);
    int statusAnswer(std::uint8_t* data, std::uint16_t length);
    int cancel(const std::uint8_t* data, std::uint16_t length);
    int reset();
    int halt(bool& pipe);
    // NO_DEVICE once gone, PIPE while the pipe is halted, else 0.
    int pipeState(const bool& halted);
    void lose();

    const std::string m_path;
    ptp::vusb::Identity m_identity;

    std::mutex m_inMutex;   // one bulk-in transfer at a time
    std::mutex m_outMutex;  // one bulk-out transfer at a time; guards the out framing
    std::mutex m_mutex;     // everything below but the stream state
    std::condition_variable m_changed;
    int m_fd;    // the camera's virtual USB link; a device reset replaces it
    int m_wake;  // wakes the interrupt pipe out of its read
    bool m_gone = false;
    bool m_reading = false;        // a pipe holds the socket's read side
    int m_streamWanted = 0;        // bulk-in transfers and requests waiting for it
    bool m_containerOpen = false;  // copy of m_current.open for the interrupt pipe, kept under m_mutex
    std::deque<std::vector<std::uint8_t>> m_events;
    bool m_haltIn = false, m_haltOut = false, m_haltInterrupt = false;
    const void* m_owner = nullptr;
    bool m_kernelDriver = true;  // a kernel driver holds the interface until it is detached
    bool m_reattach = false;     // detached by the claim: attached again on release

    // Stream state: only the pipe that holds the read side touches it.
    std::uint8_t m_head[32];  // the start of the next unit, as far as it has arrived
    std::size_t m_headGot = 0;
    std::vector<std::uint8_t> m_stash;  // bytes of the current container read but not yet handed out
    std::size_t m_stashPos = 0;
    Container m_current;
    std::uint64_t m_skip = 0;                        // socket bytes of a given-up container still to drop
    std::optional<std::uint32_t> m_dropTransaction;  // its data and response are dropped as they come
    bool m_zlpPending = false;
    std::optional<std::uint32_t> m_answered;  // the last transaction that ended (its response read or dropped)
    std::optional<ptp::vusb::FaultRecord> m_armedFault;
    std::optional<ActiveFault> m_fault;

    // Out framing, under m_outMutex.
    std::uint64_t m_outLeft = 0;
    std::uint64_t m_outLength = 0;
    std::uint32_t m_outTransaction = 0;  // of the last command
    bool m_outZlpDue = false;
};

}  // namespace usbstandin
