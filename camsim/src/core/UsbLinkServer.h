#pragma once
// The virtual USB link: a Unix-domain socket that carries USB PTP containers. Each connection starts with the
// initiator's hello and the camera's identity; then command and data containers come in and data, response
// and event containers go out, each written whole. Events raised during a transaction wait for its response. A
// USB device stand-in's connection (hello version 2) also gets the fault records of usb-stall and usb-timeout.
#include <cstdint>
#include <string>

#include "ConnectionSet.h"
#include "Listener.h"
#include "ptp/VirtualUsbLink.h"

namespace camsim {

class Camera;
class DropControl;
class UsbFaults;

class UsbLinkServer {
public:
    UsbLinkServer(Camera& camera, DropControl& drop, UsbFaults& faults, std::string path, ptp::vusb::Identity identity);
    ~UsbLinkServer();
    bool start(std::string* error);
    void stop();  // closes every connection and removes the socket

    // Runs one accepted connection to its end (the listener's threads; fuzzing drives it directly).
    void serve(int fd);

private:
    Camera& m_camera;
    DropControl& m_drop;
    UsbFaults& m_faults;
    std::string m_path;
    ptp::vusb::Identity m_identity;
    Listener m_listener;
    ConnectionSet m_connections;
};

// The vendor identifier the link announces: $KTLPTP_VENDOR_ID (decimal or 0x hex) or 0xF1C0.
std::uint16_t usbVendorId();

}  // namespace camsim
