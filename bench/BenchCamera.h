#pragma once
// The camera of the read-image benchmarks: a simulator taking RAW pictures of a given size, on the virtual USB
// link (a socket in the given folder) or PTP/IP on a loopback address of its own, with the transport modules'
// environment pointed at it while the camera lives: no other camera listed, wired Ethernet as the network kind.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camsim/Simulator.h"
#include "camsim/testing/Cameras.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace bench {

class BenchCamera {
public:
    // sim is null when the simulator did not start.
    BenchCamera(bool usb, const testsupport::TempDir& dir, std::uint64_t imageBytes) : m_cameras(dir.path())
    {
        for (const char* name : {"KTLPTP_VIRTUAL", "KTLPTPIP_HOSTS"})
            m_env.push_back(std::make_unique<testsupport::ScopedEnv>(name, ""));
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_KIND", "ethernet"));
        camsim::Options options;
        options.kind = camsim::ImageKind::Raw;
        options.imageBytes = imageBytes;
        camsim::Simulator& camera = usb ? m_cameras.usb(options) : m_cameras.network(options, &endpoint, false);
        if (usb)
            endpoint = m_cameras.lastSocket();
        if (!m_cameras.failed())
            sim = &camera;
    }
    std::string endpoint;  // the socket, or the loopback address
    camsim::Simulator* sim = nullptr;

private:
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
    camsim::testing::Cameras m_cameras;  // goes first: the camera stops before the environment is put back
};

}  // namespace bench
