// The camera's records and texts as a host writes them: a record of exactly its size at an index it has, on a
// property the host may write; the module on the other side never sends anything else, other hosts might.
#include "PropertyStore.h"

#include <gtest/gtest.h>

#include "camsim/VendorCodes.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

// An AUINT8 array of size bytes; its third 64-bit word is 2, a custom white balance's valid area size.
std::vector<std::uint8_t> byteArray(std::size_t size)
{
    ptp::ByteWriter w;
    w.u32(static_cast<std::uint32_t>(size));
    for (std::size_t i = 0; i < size; ++i)
        w.u8(static_cast<std::uint8_t>(i == 16 ? 2 : i > 16 && i < 24 ? 0 : i));
    return w.take();
}

TEST(RecordProperties, HostWritesOfRecordsNeedTheirExactSizeIndexAndAccess)
{
    const struct {
        std::uint16_t code;
        std::uint32_t index;
        std::size_t size;
        std::uint16_t expected;
        const char* why;
    } cases[] = {
        {prop::FrameGuideGrid, 2, 112, ptp::rc::OK, "a half"},
        {prop::FrameGuideGrid, 1, 111, ptp::rc::InvalidDevicePropValue, "a byte short"},
        {prop::FrameGuideGrid, 1, 224, ptp::rc::InvalidDevicePropValue, "both halves at once"},
        {prop::FrameGuideGrid, 3, 112, ptp::rc::InvalidParameter, "no third half"},
        {prop::CustomWhiteBalance, 5, 32, ptp::rc::OK, "custom white balance 5"},
        {prop::CustomWhiteBalance, 6, 32, ptp::rc::InvalidParameter, "no sixth"},
        {prop::CustomWhiteBalance, 1, 33, ptp::rc::InvalidDevicePropValue, "a byte long"},
        {prop::CropAreaFrame, 0, 64, ptp::rc::AccessDenied, "the camera's own"},
        {prop::FocusLimiterRanges, 0, 56, ptp::rc::AccessDenied, "the camera's own"},
    };
    for (const auto& c : cases) {
        PropertyStore s;
        const auto data = byteArray(c.size);
        EXPECT_EQ(s.setFromHost(c.code, data, c.index), c.expected) << c.why;
        if (c.expected == ptp::rc::OK) {
            EXPECT_EQ(*s.encodedValue(c.code, c.index), data) << c.why;
        }
    }
}

}  // namespace
}  // namespace camsim
