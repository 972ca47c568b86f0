#pragma once
// The virtual USB link: the containers of the USB bulk pipes over a Unix-domain socket, opened with a hello that
// the simulated camera answers with its identity (in place of the USB descriptors).
#include <memory>
#include <string>

#include "engine/MessageChannel.h"
#include "engine/Socket.h"
#include "ptp/VirtualUsbLink.h"

namespace ktl {

class VirtualUsbChannel : public MessageChannel {
public:
    // Connects, sends the hello and reads the identity.
    static int connect(const std::string& path, const Deadline& deadline, std::unique_ptr<VirtualUsbChannel>& out,
                       ptp::vusb::Identity& identity);

    int read(void* dst, std::size_t n, const Deadline& deadline, std::size_t& got) override;
    int write(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
              const Deadline& deadline) override;
    void shutdown() override { m_socket.shutdown(); }

private:
    explicit VirtualUsbChannel(Socket socket) : m_socket(std::move(socket)) {}
    Socket m_socket;
};

}  // namespace ktl
