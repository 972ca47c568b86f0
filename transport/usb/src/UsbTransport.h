#pragma once
// Devices of KTLPTP.dylib: USB still-image devices of the maker's vendor identifier through libusb, and the
// simulated cameras of the virtual USB link named in KTLPTP_VIRTUAL.
#include <mutex>

#include <libusb.h>

#include "engine/Transport.h"

namespace ktl {

class UsbTransport : public Transport {
public:
    ~UsbTransport() override;
    int enumerate(const EnumRequest& request, const Deadline& deadline, DeviceRegistry& registry,
                  std::vector<const void*>& found) override;
    int open(const DeviceIdentity& device, const Deadline& deadline, std::unique_ptr<Link>& out) override;

private:
    libusb_context* context();
    void enumerateUsb(std::uint32_t vendor, const EnumRequest& request, DeviceRegistry& registry,
                      std::vector<const void*>& found);
    void enumerateVirtual(std::uint32_t vendor, const EnumRequest& request, const Deadline& deadline,
                          DeviceRegistry& registry, std::vector<const void*>& found);

    std::mutex m_mutex;
    libusb_context* m_context = nullptr;
    bool m_contextTried = false;
};

// The vendor identifier to match: KTLPTP_VENDOR_ID when set, else the descriptor's, else the maker's.
std::uint32_t vendorToMatch(std::uint32_t fromDescriptor);
bool productMatches(const EnumRequest& request, std::uint16_t product);

}  // namespace ktl
