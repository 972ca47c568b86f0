#pragma once
// The phases of a PTP transaction as one kind of link carries them (USB containers, PTP/IP packets). The
// transaction engine (Session) drives a link; the link knows only its framing.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/Deadline.h"

namespace ktl {

struct RequestPhase {
    std::uint16_t code = 0;
    std::uint32_t transactionId = 0;
    std::vector<std::uint32_t> params;
    bool dataToDevice = false;
};

struct PhaseStart {
    enum Kind { Data, Response } kind = Response;
    std::uint32_t transactionId = 0;
    std::uint16_t code = 0;                   // response code (Response) or operation code (Data, USB only)
    std::vector<std::uint32_t> params;        // Response only
    std::optional<std::uint64_t> dataLength;  // Data: the length the device announced, when it did
};

struct EventRecord {
    std::uint16_t code = 0;
    std::uint32_t transactionId = 0;
    std::vector<std::uint32_t> params;
};

using EventHandler = std::function<void(const EventRecord&)>;

class Link {
public:
    virtual ~Link() = default;

    virtual int sendRequest(const RequestPhase& request, const Deadline& deadline) = 0;
    virtual int sendData(std::uint16_t code, std::uint32_t transactionId, std::span<const std::uint8_t> data,
                         const Deadline& deadline) = 0;
    // The next data phase or response from the device; events met on the way go to the event handler. A time-out
    // before the first byte of the phase leaves the link in step (KTL_ERR_TIMEOUT, not broken()).
    virtual int nextPhase(PhaseStart& phase, const Deadline& deadline) = 0;
    // Up to max bytes of the current data phase straight into dst; end is set once the phase is complete.
    virtual int readData(std::uint8_t* dst, std::size_t max, std::size_t& got, bool& end, const Deadline& deadline) = 0;

    // Set before the first transaction; called on the link's threads.
    virtual void setEventHandler(EventHandler handler) = 0;
    // Cuts the connection: any call blocked in another thread returns KTL_ERR_DEVICE_LOST. Thread-safe.
    virtual void shutdown() = 0;
    // True once the link is cut or out of step; every further call fails.
    virtual bool broken() const = 0;
};

}  // namespace ktl
