#pragma once
// A byte channel that carries USB PTP containers: the bulk pipes of a USB device or the virtual link's socket.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/Deadline.h"
#include "engine/Link.h"

namespace ktl {

class MessageChannel {
public:
    virtual ~MessageChannel() = default;
    // Reads exactly n bytes of what the device sends. got receives the bytes read, also on failure.
    virtual int read(void* dst, std::size_t n, const Deadline& deadline, std::size_t& got) = 0;
    // Sends one container, given as its header and body.
    virtual int write(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                      const Deadline& deadline) = 0;
    // Channels that carry events apart from the data (the USB interrupt pipe) deliver them here.
    virtual void setEventHandler(EventHandler handler) { (void)handler; }
    // The link is given up in the middle of a transaction: a channel whose device outlives the connection puts it
    // back to idle, so that the next connection finds it ready. Closing the virtual link's socket ends the
    // camera's side by itself.
    virtual void abandon(std::uint32_t transactionId) { (void)transactionId; }
    virtual void shutdown() = 0;
};

}  // namespace ktl
