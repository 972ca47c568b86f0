/*
 * Finds and opens PTP/IP devices by IPv4 address. Enumeration gathers addresses from the request
 * and from KTLPTPIP_HOSTS, probes them in parallel and registers those that answer; a probe makes
 * a full connection, asks for the device info and drops the connection again. Opening a device
 * later connects anew to the address kept in its identity. Both present the same random GUID,
 * drawn once when the transport is constructed.
 */
#include "IpTransport.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <future>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <random>
#include <sys/stat.h>

#include "engine/Module.h"
#include "engine/PtpIpLink.h"
#include "engine/Session.h"
#include "ktl/KTLErrors.h"
#include "ptp/Codes.h"
#include "ptp/Datasets.h"

namespace ktl {

namespace {
constexpr const char* kFriendlyName = "Ombrix";
constexpr std::uint64_t kDeviceInfoLimit = 1u << 20;

std::string dotted(const std::array<std::uint8_t, 4>& a)
{
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

std::string trim(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t");
    // Blanks alone give an empty string, which the address parser then refuses.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

std::optional<std::array<std::uint8_t, 4>> parseUnicastIpv4(const std::string& text)
{
    in_addr addr{};
    // inet_pton takes only four decimal parts, so host names and short forms such as 10.1 are
    // refused.
    if (text.empty() || inet_pton(AF_INET, text.c_str(), &addr) != 1)
        return std::nullopt;
    std::array<std::uint8_t, 4> a{};
    std::memcpy(a.data(), &addr.s_addr, 4);
    bool any = a == std::array<std::uint8_t, 4>{0, 0, 0, 0};
    bool broadcast = a == std::array<std::uint8_t, 4>{255, 255, 255, 255};
    // First bytes 224 to 239 are multicast; the test also shuts out the reserved range from 240
    // up.
    bool multicast = a[0] >= 224;
    if (any || broadcast || multicast)
        return std::nullopt;
    return a;
}

// Gives 1 for wireless and 2 for wired, and 2 also when it cannot tell. The environment variable
// overrides the lookup; a value other than the two below is ignored.
std::uint32_t connectionKind(const std::uint8_t local[4], bool known)
{
    if (const char* kind = std::getenv("KTLPTPIP_KIND")) {
        if (std::strcmp(kind, "wifi") == 0)
            return 1;
        if (std::strcmp(kind, "ethernet") == 0)
            return 2;
    }
    if (!known)
        return 2;
    std::uint32_t result = 2;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_name)
            continue;
        auto* sin = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        // The interface that holds the connection's local address is taken as the one it runs
        // over.
        if (std::memcmp(&sin->sin_addr.s_addr, local, 4) != 0)
            continue;
        // Interface names come from the kernel; still, only a plain name is used in the path.
        std::string name(i->ifa_name);
        if (name.find('/') != std::string::npos || name == "." || name == "..")
            continue;
        struct stat st {};
        if (::stat(("/sys/class/net/" + name + "/wireless").c_str(), &st) == 0)
            result = 1;
        // Leaves the loop without returning, so that the list is still freed.
        break;
    }
    freeifaddrs(list);
    return result;
}

IpTransport::IpTransport()
{
    std::random_device rd;
    for (auto& b : m_guid)
        b = static_cast<std::uint8_t>(rd());
}

int IpTransport::probe(const std::array<std::uint8_t, 4>& address, const Deadline& deadline, DeviceIdentity& out)
{
    std::unique_ptr<PtpIpLink> link;
    if (int err = PtpIpLink::connect(address.data(), ptp::ip::kPort, m_guid, kFriendlyName, deadline, link))
        return err;
    // Must come before the move into the session, which leaves link empty.
    out.connectKind = connectionKind(link->peer().localAddress, link->peer().localAddressKnown);
    Session session(std::move(link));
    std::vector<std::uint8_t> data;
    DataSink sink = DataSink::intoVector(data, kDeviceInfoLimit);
    Reply reply;
    // PTP allows GetDeviceInfo without an open session, so the probe needs no OpenSession and the
    // request goes out with transaction identifier 0.
    if (int err = session.transact(Operation{ptp::op::GetDeviceInfo, {}}, nullptr, &sink, reply, deadline))
        return err;
    // A refusal is passed on as the PTP response code, in the same int that otherwise holds a KTL
    // error.
    if (reply.code != ptp::rc::OK)
        return reply.code;
    auto info = ptp::DeviceInfo::decode(data);
    if (!info)
        return KTL_ERR_PROTOCOL;
    std::memcpy(out.ipv4, address.data(), 4);
    out.model = info->model;
    out.serial = info->serialNumber;
    out.manufacturer = info->manufacturer;
    out.location = dotted(address);
    return KTL_ERR_NONE;
}

int IpTransport::enumerate(const EnumRequest& request, const Deadline& deadline, DeviceRegistry& registry,
                           std::vector<const void*>& found)
{
    std::vector<std::array<std::uint8_t, 4>> addresses;
    if (request.networkBits & KTL_NETWORK_BY_ADDRESS) {
        auto a = parseUnicastIpv4(trim(request.address.value_or("")));
        // A bad address in the request fails the whole call, while bad entries in the host list
        // below are skipped.
        if (!a)
            return KTL_ERR_INVALID_ARGUMENT;
        addresses.push_back(*a);
    }
    if (request.networkBits & KTL_NETWORK_BY_DETECTION) {
        std::string hosts = std::getenv("KTLPTPIP_HOSTS") ? std::getenv("KTLPTPIP_HOSTS") : "";
        std::size_t start = 0;
        while (start <= hosts.size()) {
            std::size_t end = hosts.find(',', start);
            if (end == std::string::npos)
                end = hosts.size();
            if (auto a = parseUnicastIpv4(trim(hosts.substr(start, end - start)))) {
                // Also compares with the address from the request, so no address is probed twice.
                if (std::find(addresses.begin(), addresses.end(), *a) == addresses.end())
                    addresses.push_back(*a);
            }
            start = end + 1;
        }
    }
    // All addresses are probed at once, each within the one deadline.
    std::vector<std::future<std::pair<int, DeviceIdentity>>> probes;
    // Each task has its own copy of the address and deadline. The futures wait for their tasks
    // when destroyed, so none outlives this call.
    for (const auto& a : addresses)
        probes.push_back(std::async(std::launch::async, [this, a, deadline] {
            DeviceIdentity id;
            int err = probe(a, deadline, id);
            return std::make_pair(err, id);
        }));
    // Results are taken in address order, whichever probe ends first, and the registry is touched
    // from this thread alone. A failed probe only leaves its device out.
    for (auto& p : probes) {
        auto [err, id] = p.get();
        if (err == KTL_ERR_NONE)
            found.push_back(registry.update("ip:" + id.location, id));
    }
    return KTL_ERR_NONE;
}

// The link comes back with the handshake done but no PTP session opened; that is left to the
// caller.
int IpTransport::open(const DeviceIdentity& device, const Deadline& deadline, std::unique_ptr<Link>& out)
{
    std::unique_ptr<PtpIpLink> link;
    if (int err = PtpIpLink::connect(device.ipv4, ptp::ip::kPort, m_guid, kFriendlyName, deadline, link))
        return err;
    out = std::move(link);
    return KTL_ERR_NONE;
}

// The first call constructs the module; C++ makes sure that happens once even if several threads
// call together.
Module& module()
{
    // Never destroyed: the module stays loaded for the life of the process.
    static Module* instance = new Module(std::make_unique<IpTransport>());
    return *instance;
}

}  // namespace ktl
