// The camera's copyright texts through the session on the real stack: the watched "Copyright" property read as
// its record of two texts, and written back to the camera.
#include <algorithm>
#include <cstring>
#include <string>

#include "SessionFixture.h"
#include "camsim/VendorCodes.h"

using sessiontest::SessionFixture;

namespace {

constexpr std::uint16_t kCopyright = camsim::prop::Copyright;

// Writes the two texts through the session as the "Copyright" record; the entry's result.
std::int64_t WriteTexts(CKVCamera& camera, const std::string& first, const std::string& second, long timeoutMs)
{
    CopyrightRecord record{};
    std::memcpy(record.text[0], first.c_str(), std::min(first.size() + 1, sizeof record.text[0]));
    std::memcpy(record.text[1], second.c_str(), std::min(second.size() + 1, sizeof record.text[1]));
    DevicePropValueMap props;
    props["Copyright"].SetCopyright(&record);
    camera.SetDeviceProp(props, false, timeoutMs, true);
    return props["Copyright"].m_lResult;
}

}  // namespace

TEST_F(SessionFixture, CopyrightTextsAreReadAndWrittenOnAQSeriesAndAVLMCamera)
{
    for (const char* model : {"Q-M2", "VLM 40A"}) {
        SCOPED_TRACE(model);
        camsim::Simulator& sim = UsbCamera(model);
        CKVCamera& camera = OpenConnected();
        CKVCameraTestAccess::setWatched(camera, {PropKeyRecord("Copyright")});

        ASSERT_TRUE(sim.setPropertyText(kCopyright, "Ada Quill", 1));
        ASSERT_TRUE(sim.setPropertyText(kCopyright, "(c) 2026 Ada Quill", 2));
        DevicePropValueMap read;
        read["Copyright"].SetEmptyAlloc();
        camera.GetDeviceProps(read, false);
        const DevicePropValue& v = read["Copyright"];
        ASSERT_EQ(v.Kind(), kPropKindCopyright);
        EXPECT_EQ(v.m_lResult, 0);
        EXPECT_STREQ(v.GetCopyright()->text[0], "Ada Quill");
        EXPECT_STREQ(v.GetCopyright()->text[1], "(c) 2026 Ada Quill");

        // A write reaches the camera and shows in the cache at once.
        EXPECT_EQ(WriteTexts(camera, "Bo Lens", "Lens & Light Studio", 5000), 0);
        EXPECT_EQ(sim.propertyText(kCopyright, 1), "Bo Lens");
        EXPECT_EQ(sim.propertyText(kCopyright, 2), "Lens & Light Studio");
        DevicePropValueMap cached;
        cached["Copyright"].SetEmptyAlloc();
        camera.GetDeviceProps(cached, true);
        EXPECT_STREQ(cached["Copyright"].GetCopyright()->text[1], "Lens & Light Studio");

        // A text filling its whole field is more than the camera holds: refused, and the camera keeps its texts.
        EXPECT_NE(WriteTexts(camera, std::string(255, 'a'), "b", 0), 0);
        EXPECT_EQ(sim.propertyText(kCopyright, 1), "Bo Lens");
        EXPECT_EQ(sim.propertyText(kCopyright, 2), "Lens & Light Studio");

        CloseCamera();
    }
}
