// The virtual USB link: hello, then command and data containers, into the camera's dispatch.
#include "Camera.h"
#include "DropControl.h"
#include "StreamDriver.h"
#include "UsbFaults.h"
#include "UsbLinkServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    camsim::Options options;
    camsim::Camera camera(options);
    camsim::DropControl drop;
    camsim::UsbFaults faults;
    ptp::vusb::Identity id{0xF1C0, 0x0200, "KORVALUX", "Q-M1", "0"};
    camsim::UsbLinkServer server(camera, drop, faults, "/nonexistent/fuzz.sock", id);  // never started
    driveConnection(data, size, [&](int fd) { server.serve(fd); });
    return 0;
}
