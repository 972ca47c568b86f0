#pragma once
// Devices of KTLPTPIP.dylib: PTP/IP responders on TCP port 15740, at the address the caller gives or at the
// addresses listed in KTLPTPIP_HOSTS. Nothing is broadcast or multicast.
#include <optional>
#include <string>

#include "engine/Transport.h"
#include "ptp/PtpIpPacket.h"

namespace ktl {

class IpTransport : public Transport {
public:
    IpTransport();
    int enumerate(const EnumRequest& request, const Deadline& deadline, DeviceRegistry& registry,
                  std::vector<const void*>& found) override;
    int open(const DeviceIdentity& device, const Deadline& deadline, std::unique_ptr<Link>& out) override;

private:
    // Connects, reads the device information outside a session, and disconnects.
    int probe(const std::array<std::uint8_t, 4>& address, const Deadline& deadline, DeviceIdentity& out);
    ptp::ip::Guid m_guid{};
};

// A dotted IPv4 text as 4 bytes, first octet first; nullopt for anything else and for the addresses that reach
// more than one host (0.0.0.0, broadcast, multicast).
std::optional<std::array<std::uint8_t, 4>> parseUnicastIpv4(const std::string& text);
// 1 (Wi-Fi) or 2 (Ethernet) for a connection from this local address; KTLPTPIP_KIND overrides.
std::uint32_t connectionKind(const std::uint8_t local[4], bool known);

}  // namespace ktl
