/*
 * Puts simulated cameras where a transport module will look for them. CameraRig starts a simulator
 * on its own endpoint, DiscoveryEnv names endpoints in environment variables, and SessionRig joins
 * the two and opens a session on the camera it finds. The order counts: the simulator runs and the
 * variables are set before the module enumerates.
 */
#include "CameraRig.h"

#include <cstring>
#include <stdexcept>

#include "testsupport/Loopback.h"

namespace ktltest {

namespace {
std::string join(const std::vector<std::string>& parts, char sep)
{
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : std::string(1, sep)) + p;
    return out;
}
}  // namespace

CameraRig::CameraRig(LinkKind kind, const std::string& model, const std::string& serial, std::uint64_t imageBytes)
{
    camsim::Options o;
    o.model = model;
    o.serial = serial;
    o.imageBytes = imageBytes;
    // One assignment fills both the simulator's option and m_endpoint, so what is served and what
    // is announced cannot differ.
    if (overUsb(kind))
        o.usbSocket = m_endpoint = m_dir.file("camera.sock");
    else
        o.ptpipAddress = m_endpoint = testsupport::uniqueLoopbackAddress();
    m_sim = std::make_unique<camsim::Simulator>(o);
    if (!m_sim->start())
        throw std::runtime_error("simulator: " + m_sim->error());
}

namespace {
// No endpoints means an unset variable, not an empty one.
std::optional<std::string> listed(const std::vector<std::string>& endpoints, char sep)
{
    return endpoints.empty() ? std::nullopt : std::optional(join(endpoints, sep));
}
}  // namespace

DiscoveryEnv::DiscoveryEnv(const std::vector<std::string>& usbSockets, const std::vector<std::string>& ipHosts)
    : m_usb("KTLPTP_VIRTUAL", listed(usbSockets, ':')), m_standin(kStandinDevices, std::nullopt),
      m_ip("KTLPTPIP_HOSTS", listed(ipHosts, ','))
{
}

DiscoveryEnv::DiscoveryEnv(const std::vector<std::string>& endpoints, LinkKind kind)
    : m_usb("KTLPTP_VIRTUAL", kind == LinkKind::Usb ? listed(endpoints, ':') : std::nullopt),
      m_standin(kStandinDevices, kind == LinkKind::LibUsb ? listed(endpoints, ':') : std::nullopt),
      m_ip("KTLPTPIP_HOSTS", kind == LinkKind::Ip ? listed(endpoints, ',') : std::nullopt)
{
}

_KTL_ENUM_PARAM enumParam(LinkKind kind, const char* model, char* address)
{
    _KTL_ENUM_PARAM p;
    // Also ends szModelName: strncpy() below stops one byte short and writes no terminator for a
    // long name.
    std::memset(&p, 0, sizeof p);
    p.dwUsbEnumMode = KTL_USB_ENUM_MODE;
    p.dwUsbVendorID = KORVALUX_VENDOR_ID;
    if (model)
        std::strncpy(p.szModelName, model, sizeof p.szModelName - 1);
    if (kind == LinkKind::Ip) {
        p.pszNetworkAddress = address;
        p.dwNetworkInterface = address ? KTL_NETWORK_BY_ADDRESS : KTL_NETWORK_BY_DETECTION;
    }
    return p;
}

std::vector<const void*> enumerate(const KtlModule& m, LinkKind kind, bool* ok, int room)
{
    _KTL_ENUM_PARAM p = enumParam(kind);
    const void* handles[128] = {};
    // The module is told room, not the array's size, so room must not exceed 128.
    int n = m.EnumDevice(&p, sizeof p, handles, room, 3000);
    if (ok)
        *ok = n >= 0;
    // A failure and an empty bus both give an empty list; ok tells them apart.
    return n > 0 ? std::vector<const void*>(handles, handles + n) : std::vector<const void*>();
}

SessionRig::SessionRig(LinkKind kind, std::uint64_t imageBytes)
    : m(loadModule(kind)), m_camera(kind, "Q-M3", "SN000001", imageBytes)
{
    // Held as a member, so the variables stay set for as long as the rig lives.
    m_env = std::make_unique<DiscoveryEnv>(std::vector<std::string>{m_camera.endpoint()}, kind);
    auto found = enumerate(m, kind);
    if (found.size() != 1)
        throw std::runtime_error("camera not found");
    device = found[0];
    session = m.Open(device);
    if (!session || m.OpenSession(session, 5000) != 0)
        throw std::runtime_error("no session");
}

SessionRig::~SessionRig()
{
    // The session ends before its connection, and both while the simulator still runs, since
    // members are destroyed after this body.
    if (session) {
        m.CloseSession(session, 2000);
        m.Close(session);
    }
}

}  // namespace ktltest
