#pragma once
// Simulated cameras on either link, the environment that points a module at them, and a session on one.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KtlModule.h"
#include "camsim/Simulator.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace ktltest {

// A copy of a field of a packed record, for checks that bind their arguments by reference.
template <class T>
T val(T v)
{
    return v;
}

// One simulator serving the given link: its own loopback address or its own socket in a temporary folder.
class CameraRig {
public:
    CameraRig(LinkKind kind, const std::string& model = "Q-M3", const std::string& serial = "SN000001",
              std::uint64_t imageBytes = 0);
    camsim::Simulator& sim() { return *m_sim; }
    // Where the module finds it: the socket path (USB) or the IPv4 address (IP).
    const std::string& endpoint() const { return m_endpoint; }

private:
    testsupport::TempDir m_dir;
    std::string m_endpoint;
    std::unique_ptr<camsim::Simulator> m_sim;
};

// The libusb stand-in's list of simulated cameras (transport/usbstandin).
constexpr const char* kStandinDevices = "USB_STANDIN_DEVICES";

// KTLPTP_VIRTUAL / KTLPTPIP_HOSTS naming exactly these endpoints (none: the variables are unset), or the
// variable of one link naming them and the others unset.
class DiscoveryEnv {
public:
    explicit DiscoveryEnv(const std::vector<std::string>& usbSockets, const std::vector<std::string>& ipHosts = {});
    DiscoveryEnv(const std::vector<std::string>& endpoints, LinkKind kind);

private:
    testsupport::ScopedEnv m_usb;
    testsupport::ScopedEnv m_standin;
    testsupport::ScopedEnv m_ip;
};

_KTL_ENUM_PARAM enumParam(LinkKind kind, const char* model = nullptr, char* address = nullptr);
// Enumerates and returns the handles (or the -1 result as an empty list with ok = false).
std::vector<const void*> enumerate(const KtlModule& m, LinkKind kind, bool* ok = nullptr, int room = 128);

// A camera on a link with the module's transport connection open and a PTP session open on it.
class SessionRig {
public:
    explicit SessionRig(LinkKind kind, std::uint64_t imageBytes = 0);
    ~SessionRig();
    const KtlModule& m;
    camsim::Simulator& sim() { return m_camera.sim(); }
    const void* device = nullptr;
    const void* session = nullptr;

private:
    CameraRig m_camera;
    std::unique_ptr<DiscoveryEnv> m_env;
};

}  // namespace ktltest
