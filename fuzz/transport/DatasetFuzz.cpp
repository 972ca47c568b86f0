// One PTP dataset decoder, chosen at build time (FUZZ_DATASET): device information, storage information,
// object information, property description, or a property value whose type is the input's first two bytes.
#include <cstddef>
#include <cstdint>

#include "ptp/ByteReader.h"
#include "ptp/Datasets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
#if FUZZ_DATASET == 1
    ptp::DeviceInfo::decode(bytes);
#elif FUZZ_DATASET == 2
    ptp::StorageInfo::decode(bytes);
#elif FUZZ_DATASET == 3
    ptp::ObjectInfo::decode(bytes);
#elif FUZZ_DATASET == 4
    ptp::DevicePropDesc::decode(bytes);
#else
    ptp::ByteReader r(bytes);
    std::uint16_t type = r.u16();
    ptp::readValue(r, type);
#endif
    return 0;
}
