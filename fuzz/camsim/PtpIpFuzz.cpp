// PTP/IP packets from an initiator, through the responder's connection handling into the camera's dispatch.
#include "Camera.h"
#include "DropControl.h"
#include "PtpIpServer.h"
#include "StreamDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    camsim::Options options;
    camsim::Camera camera(options);
    camsim::DropControl drop;
    camsim::PtpIpServer server(camera, drop, "127.0.0.1", "fuzz");  // never started: no socket is opened
    driveConnection(data, size, [&](int fd) { server.serve(fd); });
    return 0;
}
