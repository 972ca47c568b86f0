#pragma once
// The stand-in's bus: the cameras whose virtual USB link sockets USB_STANDIN_DEVICES lists (colon-separated),
// plugged into bus 1 at ports 1, 2, ... in the order listed. A camera is plugged in while its socket answers: a
// camera that closed its link (unplugged) leaves the bus, and when its socket answers again it comes back at the
// same port under a new device address, as a replugged device does.
#include <libusb.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SimulatedDevice.h"

struct libusb_context {
    std::mutex mutex;
    struct Plugged {
        std::string path;
        libusb_device* device;  // the bus's reference
    };
    std::vector<Plugged> plugged;
    std::uint8_t lastAddress = 1;  // 1 is the root hub
};

struct libusb_device {
    std::atomic<int> references{1};
    std::uint8_t port = 0;
    std::uint8_t address = 0;
    std::shared_ptr<usbstandin::SimulatedDevice> simulated;
};

struct libusb_device_handle {
    libusb_device* device = nullptr;  // a reference of the handle's own
    bool autoDetach = false;
    bool claimed = false;
    int altSetting = 0;
};

namespace usbstandin {

constexpr const char* kDevicesVariable = "USB_STANDIN_DEVICES";

// The devices on the bus now, each with a reference for the caller.
std::vector<libusb_device*> scanBus(libusb_context& context);
void releaseBus(libusb_context& context);

}  // namespace usbstandin
