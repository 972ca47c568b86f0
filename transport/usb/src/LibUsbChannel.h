#pragma once
// The bulk and interrupt pipes of a USB still-image device through libusb: bulk-out for commands and data,
// bulk-in for data and responses, interrupt-in for events. A transaction given up half way (a halted pipe, a data
// phase cut or timed out) is cancelled with the still-image class requests and the device reset, since a camera,
// unlike a socket, stays in the middle of it when the connection goes.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <libusb.h>

#include "engine/MessageChannel.h"

namespace ktl {

// The interface and endpoints of the still-image class on one device.
struct UsbPtpInterface {
    int interfaceNumber = -1;
    int altSetting = 0;
    unsigned char bulkIn = 0;
    unsigned char bulkOut = 0;
    unsigned char interruptIn = 0;
    int maxPacket = 512;
};

// Finds interface class 6, subclass 1, protocol 1 with its three endpoints.
bool findPtpInterface(libusb_device* device, UsbPtpInterface& out);

class LibUsbChannel : public MessageChannel {
public:
    static int open(libusb_device* device, const UsbPtpInterface& iface, std::unique_ptr<LibUsbChannel>& out);
    ~LibUsbChannel() override;

    int read(void* dst, std::size_t n, const Deadline& deadline, std::size_t& got) override;
    int write(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
              const Deadline& deadline) override;
    void setEventHandler(EventHandler handler) override;
    void abandon(std::uint32_t transactionId) override;
    void shutdown() override { m_stop = true; }

private:
    LibUsbChannel(libusb_device_handle* handle, const UsbPtpInterface& iface);
    int bulkIn(std::uint8_t* dst, int length, const Deadline& deadline, int& got);
    void eventLoop();
    int classRequest(std::uint8_t request, bool in, std::uint8_t* data, std::uint16_t length);
    void clearPipes();
    // Asks the device status until it is OK, clearing the pipes a cancelled transaction left halted; bounded.
    bool waitIdle();

    libusb_device_handle* m_handle;
    UsbPtpInterface m_iface;
    std::vector<std::uint8_t> m_buffer;  // bytes of a bulk-in transfer not yet handed out
    std::size_t m_bufferPos = 0;
    std::atomic<bool> m_stop{false};
    EventHandler m_handler;
    std::thread m_eventThread;
};

}  // namespace ktl
