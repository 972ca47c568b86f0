#pragma once
// What differs between the two modules: how devices are found and how a link to one is opened. Everything above
// (the 31 functions, the transaction engine) is shared.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Deadline.h"
#include "engine/DeviceRegistry.h"
#include "engine/Link.h"

namespace ktl {

struct EnumRequest {
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    std::uint32_t productId2 = 0;
    std::string modelFilter;
    std::optional<std::string> address;  // given with KTL_NETWORK_BY_ADDRESS
    std::uint32_t networkBits = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Finds the devices the request asks for, registers them and appends their handles. Devices that do not answer
    // are left out; only a request that cannot be served at all fails.
    virtual int enumerate(const EnumRequest& request, const Deadline& deadline, DeviceRegistry& registry,
                          std::vector<const void*>& found) = 0;
    virtual int open(const DeviceIdentity& device, const Deadline& deadline, std::unique_ptr<Link>& out) = 0;
};

}  // namespace ktl
