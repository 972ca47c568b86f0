#pragma once
// PTP over the USB still-image class framing: command and data containers to the device, data, response and
// event containers from it, over any MessageChannel.
#include <atomic>
#include <memory>
#include <mutex>

#include "engine/Link.h"
#include "engine/MessageChannel.h"

namespace ktl {

class ContainerLink : public Link {
public:
    explicit ContainerLink(std::unique_ptr<MessageChannel> channel);
    ~ContainerLink() override;

    int sendRequest(const RequestPhase& request, const Deadline& deadline) override;
    int sendData(std::uint16_t code, std::uint32_t transactionId, std::span<const std::uint8_t> data,
                 const Deadline& deadline) override;
    int nextPhase(PhaseStart& phase, const Deadline& deadline) override;
    int readData(std::uint8_t* dst, std::size_t max, std::size_t& got, bool& end, const Deadline& deadline) override;
    void setEventHandler(EventHandler handler) override;
    void shutdown() override;
    bool broken() const override { return m_broken.load(); }

private:
    // Reads n bytes; any failure but a clean time-out before the first byte of a container breaks the link.
    int read(void* dst, std::size_t n, const Deadline& deadline, bool atBoundary);
    int fail(int err);
    void deliver(const EventRecord& e);

    std::unique_ptr<MessageChannel> m_channel;
    std::atomic<bool> m_broken{false};
    std::uint64_t m_dataLeft = 0;  // payload bytes of the current data container not yet read
    bool m_inTransaction = false;  // a request was sent and its response not yet read
    std::uint32_t m_transactionId = 0;
    std::mutex m_handlerMutex;
    EventHandler m_handler;
};

}  // namespace ktl
