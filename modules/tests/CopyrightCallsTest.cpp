// The copyright texts through the real SDK, the camera's module and the simulator: read into two buffers of the
// callers' size and written as two texts, with the texts neither side can hold refused whole.
#include <cstring>
#include <memory>
#include <string>

#include "ModuleSdkFixture.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace {

constexpr long kSet = 0x4045, kGet = 0x4046;
constexpr std::uint16_t kCopyright = camsim::prop::Copyright;

// Two caller buffers of 256 and 257 bytes, filled with a mark so that every byte written shows.
struct Buffers {
    char first[256];
    char second[257];
    Buffers()
    {
        std::memset(first, 'x', sizeof first);
        std::memset(second, 'x', sizeof second);
    }
};

std::string repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

class CopyrightCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_open = std::make_unique<moduletest::OpenCamera>("Q-M2");
        ASSERT_TRUE(m_open->ok());
    }

    moduletest::Sdk& sdk() { return m_open->sdk; }
    RSDK_HANDLE handle() { return m_open->handle; }
    camsim::Simulator& camera() { return m_open->camera(); }
    long get(Buffers& out) { return sdk().getProp(handle(), kGet, 2, out.first, out.second); }
    long set(const std::string& first, const std::string& second)
    {
        return sdk().setProp(handle(), kSet, 2, first.c_str(), second.c_str());
    }
    std::string onCamera(std::uint32_t index) { return camera().propertyText(kCopyright, index).value_or("?"); }

    std::unique_ptr<moduletest::OpenCamera> m_open;
};

TEST_F(CopyrightCalls, TextsReadAndWrittenOnTheCameraAtTheirIndexes)
{
    Buffers empty;
    ASSERT_EQ(get(empty), 0);
    EXPECT_STREQ(empty.first, "");
    EXPECT_STREQ(empty.second, "");
    EXPECT_EQ(empty.first[1], 'x');

    ASSERT_EQ(set("Ada Quill", "(c) 2026 Ada Quill, all rights reserved"), 0);
    EXPECT_EQ(onCamera(1), "Ada Quill");
    EXPECT_EQ(onCamera(2), "(c) 2026 Ada Quill, all rights reserved");

    // A change made on the camera is what the next read gives; the longest text ends within the buffer.
    const std::string longest = repeat("A", 254);
    ASSERT_TRUE(camera().setPropertyText(kCopyright, longest, 1));
    ASSERT_TRUE(camera().setPropertyText(kCopyright, "Bj\xC3\xB6rn", 2));
    Buffers read;
    ASSERT_EQ(get(read), 0);
    EXPECT_EQ(std::string(read.first), longest);
    EXPECT_EQ(read.first[255], 'x');
    EXPECT_STREQ(read.second, "Bj\xC3\xB6rn");
    EXPECT_EQ(read.second[7], 'x');
}

TEST_F(CopyrightCalls, TextsTheCameraOrTheBuffersCannotHoldAreRefusedWhole)
{
    const struct {
        const char* what;
        std::string first, second;
        bool accepted;
    } cases[] = {
        {"254 characters, PTP's most", repeat("a", 254), "b", true},
        {"255 characters", repeat("a", 255), "b", false},
        {"256 characters: no room for the terminator", repeat("a", 256), "b", false},
        {"the second text too long", "a", repeat("b", 300), false},
        {"127 two-byte characters", repeat("\xC3\xA9", 127), "", true},
        {"128 two-byte characters: 256 bytes", repeat("\xC3\xA9", 128), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(set("before", "before too"), 0);
        EXPECT_EQ(set(c.first, c.second), c.accepted ? 0 : -1);
        EXPECT_EQ(onCamera(1), c.accepted ? c.first : "before");
        EXPECT_EQ(onCamera(2), c.accepted ? c.second : "before too");
    }

    // A text on the camera longer than the buffer's 255 bytes is refused, not cut, and no buffer is touched.
    ASSERT_TRUE(camera().setPropertyText(kCopyright, repeat("\xC3\xA9", 200), 2));
    Buffers read;
    EXPECT_EQ(get(read), -1);
    EXPECT_EQ(read.first[0], 'x');
    EXPECT_EQ(read.second[0], 'x');
}

TEST_F(CopyrightCalls, CallsOfTheWrongShapeOrRefusedByTheCameraFail)
{
    Buffers read;
    // The SDK holds each code to its argument count and kind before the module runs.
    EXPECT_EQ(sdk().getProp(handle(), kGet, 1, read.first), -1);
    EXPECT_EQ(sdk().setProp(handle(), kSet, 1, "only one"), -1);
    EXPECT_EQ(sdk().setProp(handle(), kSet, 3, "a", "b", "c"), -1);
    EXPECT_EQ(sdk().setProp(handle(), kGet, 2, read.first, read.second), -1);
    EXPECT_EQ(read.first[0], 'x');

    EXPECT_EQ(sdk().getProp(handle(), kGet, 2, read.first, static_cast<char*>(nullptr)), -1);
    EXPECT_EQ(read.first[0], 'x');
    EXPECT_EQ(sdk().setProp(handle(), kSet, 2, "a", static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(onCamera(1), "");

    camera().failNext(ptp::op::SetDevicePropValue, ptp::rc::AccessDenied, 1);
    EXPECT_EQ(set("a", "b"), -1);
    camera().failPropertyRead(kCopyright, ptp::rc::DeviceBusy, 1);
    EXPECT_EQ(get(read), -1);
    EXPECT_EQ(read.first[0], 'x');
}

}  // namespace
