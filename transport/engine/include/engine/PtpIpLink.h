#pragma once
// PTP/IP initiator: the command/data connection and the event connection to one responder. Data packets are
// received straight into the destination: the packet header is read first, then the payload into the caller's
// buffer.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/Link.h"
#include "engine/Socket.h"
#include "ptp/PtpIpPacket.h"

namespace ktl {

class PtpIpLink : public Link {
public:
    struct Peer {
        std::uint32_t connectionNumber = 0;
        std::string friendlyName;
        std::uint8_t localAddress[4] = {0, 0, 0, 0};
        bool localAddressKnown = false;
    };

    // Connects both connections and runs the init exchange. Init Fail from the responder gives KTL_ERR_REFUSED.
    static int connect(const std::uint8_t ipv4[4], std::uint16_t port, const ptp::ip::Guid& guid,
                       const std::string& friendlyName, const Deadline& deadline, std::unique_ptr<PtpIpLink>& out);
    ~PtpIpLink() override;

    const Peer& peer() const { return m_peer; }

    int sendRequest(const RequestPhase& request, const Deadline& deadline) override;
    int sendData(std::uint16_t code, std::uint32_t transactionId, std::span<const std::uint8_t> data,
                 const Deadline& deadline) override;
    int nextPhase(PhaseStart& phase, const Deadline& deadline) override;
    int readData(std::uint8_t* dst, std::size_t max, std::size_t& got, bool& end, const Deadline& deadline) override;
    void setEventHandler(EventHandler handler) override;
    void shutdown() override;
    bool broken() const override { return m_broken.load(); }

private:
    PtpIpLink() = default;
    int fail(int err);
    int read(Socket& s, void* dst, std::size_t n, const Deadline& deadline, bool atBoundary);
    int write(const std::vector<std::uint8_t>& packet, const Deadline& deadline);
    void eventLoop();
    void deliver(const EventRecord& e);

    Socket m_command;
    Socket m_event;
    Peer m_peer;
    std::thread m_eventThread;
    std::atomic<bool> m_broken{false};

    bool m_inData = false;
    bool m_dataEnded = false;
    bool m_packetIsEnd = false;
    std::uint32_t m_dataTransaction = 0;
    std::uint64_t m_packetLeft = 0;

    std::mutex m_handlerMutex;
    EventHandler m_handler;
};

// Reads one whole control packet (at most kMaxControlPacket bytes) from a socket.
int readControlPacket(Socket& s, const Deadline& deadline, std::optional<ptp::ip::Packet>& out, bool& partial);

}  // namespace ktl
