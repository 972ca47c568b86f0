#pragma once
// A small standard PTP initiator for the simulator's tests: raw sockets plus the PTP core codecs, over PTP/IP or
// the virtual USB link. One transaction at a time; every read has a time-out so a fault cannot hang a test.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ptp/Container.h"
#include "ptp/VirtualUsbLink.h"

namespace camsim::test {

struct Result {
    bool delivered = false;  // false: the link failed before the response arrived
    std::uint16_t code = 0;
    std::vector<std::uint32_t> params;
    std::vector<std::uint8_t> data;
};

class Initiator {
public:
    virtual ~Initiator();
    // One transaction; with toCamera the operation carries that data phase to the camera.
    Result transact(std::uint16_t code, std::vector<std::uint32_t> params = {},
                    const std::vector<std::uint8_t>* toCamera = nullptr);
    std::uint16_t openSession(std::uint32_t sessionId = 1);
    // PTP events received so far (PTP/IP event connection, or event containers on the USB link).
    std::vector<ptp::Transaction> events();
    // Whether the camera has closed the link (reads end of stream within the time-out).
    bool closedByPeer();

protected:
    virtual Result exchange(const ptp::Transaction& op, const std::vector<std::uint8_t>* toCamera) = 0;
    virtual void pollEvents() = 0;
    int m_fd = -1;
    std::vector<ptp::Transaction> m_events;

private:
    std::uint32_t m_tid = 0;
    bool m_inSession = false;
};

std::unique_ptr<Initiator> connectPtpIp(const std::string& address, std::string* error);
std::unique_ptr<Initiator> connectUsb(const std::string& socketPath, std::string* error,
                                      ptp::vusb::Identity* identity = nullptr);

// A plain TCP connect to <address>:15740 (true when something listens there).
bool tcpListening(const std::string& address);

}  // namespace camsim::test
