#pragma once
// The devices a module has found. Each device keeps one handle for the life of the loaded module, whatever the
// number of enumerations: the key is the device's identity or address, and entries are never freed.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ktl {

struct DeviceIdentity {
    std::uint32_t connectKind = 0;  // 0 USB, 1 Wi-Fi, 2 Ethernet
    std::uint8_t ipv4[4] = {0, 0, 0, 0};
    std::string model;
    std::string serial;
    std::string manufacturer;
    std::string location;  // socket path, USB port path or address text: how to reach the device
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    bool isVirtual = false;
};

class DeviceRegistry {
public:
    // The handle of the device with this key, its identity replaced by the one given.
    const void* update(const std::string& key, const DeviceIdentity& identity);
    std::optional<DeviceIdentity> find(const void* handle) const;
    void setModel(const void* handle, const std::string& model, const std::string& serial);

private:
    struct Entry {
        std::string key;
        DeviceIdentity identity;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<Entry>> m_byKey;
    std::map<const void*, Entry*> m_byHandle;
};

}  // namespace ktl
