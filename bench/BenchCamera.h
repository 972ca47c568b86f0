#pragma once
// The camera of the read-image benchmarks: a simulator taking RAW pictures of a given size, on the virtual USB
// link (a socket in the given folder) or PTP/IP on a loopback address of its own, with the transport modules'
// environment pointed at it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "camsim/Simulator.h"
#include "testsupport/Loopback.h"
#include "testsupport/TempDir.h"

namespace bench {

struct BenchCamera {
    std::string endpoint;  // the socket, or the loopback address
    std::unique_ptr<camsim::Simulator> sim;
};

// Null sim when the simulator did not start.
inline BenchCamera startRawCamera(bool usb, const testsupport::TempDir& dir, std::uint64_t imageBytes)
{
    BenchCamera camera;
    camsim::Options options;
    options.kind = camsim::ImageKind::Raw;
    options.imageBytes = imageBytes;
    camera.endpoint = usb ? dir.file("bench.sock") : testsupport::uniqueLoopbackAddress();
    (usb ? options.usbSocket : options.ptpipAddress) = camera.endpoint;
    camera.sim = std::make_unique<camsim::Simulator>(options);
    if (!camera.sim->start()) {
        std::fprintf(stderr, "simulator: %s\n", camera.sim->error().c_str());
        camera.sim.reset();
        return camera;
    }
    setenv("KTLPTP_VIRTUAL", usb ? camera.endpoint.c_str() : "", 1);
    setenv("KTLPTPIP_HOSTS", "", 1);
    setenv("KTLPTPIP_KIND", "ethernet", 1);
    return camera;
}

}  // namespace bench
