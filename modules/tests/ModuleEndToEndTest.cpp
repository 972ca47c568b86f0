// The module on the whole road: the SDK opens a simulated camera, loads the module RSDK.DAT names for its model,
// and the generic calls read, set and describe a property of the camera through it, run its live view and
// reach the values of an indexed property.
#include <algorithm>
#include <vector>

#include "ModuleSdkFixture.h"
#include "camsim/ImageFactory.h"
#include "camsim/VendorCodes.h"

namespace {

TEST(ModuleEndToEnd, GenericCallsReachTheCameraThroughTheModule)
{
    moduletest::OpenCamera open("Q-M1");
    ASSERT_TRUE(open.ok());
    EXPECT_EQ(open.module(), "QM1");  // RSDK.DAT's module for the model
    auto& sdk = open.sdk;
    auto& camera = open.camera();
    RSDK_HANDLE h = open.handle;

    // Sharpness (0x5015): read with 0x2104, set with 0x2103, described with 0x2181.
    long sharpness = 99;
    ASSERT_EQ(sdk.getProp(h, 0x2104, 1, &sharpness), 0);
    EXPECT_EQ(sharpness, camera.property(0x5015).value_or(-1));
    ASSERT_EQ(sdk.setProp(h, 0x2103, 1, -20L), 0);
    EXPECT_EQ(camera.property(0x5015).value_or(0), -20);
    ASSERT_EQ(sdk.getProp(h, 0x2104, 1, &sharpness), 0);
    EXPECT_EQ(sharpness, -20);

    long n = 0;
    ASSERT_EQ(sdk.capProp(h, 0x2181, 2, &n, static_cast<long*>(nullptr)), 0);
    EXPECT_EQ(n, 9);  // -40 to 40 by 10
    std::vector<long> values(5, 12345);
    n = 4;
    ASSERT_EQ(sdk.capProp(h, 0x2181, 2, &n, values.data()), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(values[0], -40);
    EXPECT_EQ(values[3], -10);
    EXPECT_EQ(values[4], 12345);

    // A get code through the set call is refused by the SDK before the module runs.
    EXPECT_EQ(sdk.setProp(h, 0x2104, 1, &sharpness), -1);

    // Live view: started and stopped as the camera's live-view state, its frames read with the vendor operation
    // that the SDK has no export for, on the camera's own SDK instance.
    std::vector<unsigned char> frame(1 << 20);
    long size = static_cast<long>(frame.size());
    EXPECT_EQ(sdk.getProp(h, 0x3335, 2, &size, frame.data()), -1);  // not running: the camera refuses
    ASSERT_EQ(sdk.setProp(h, 0x3301, 0L), 0);
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState).value_or(-1), 1);
    for (std::uint32_t number : {1u, 2u}) {
        const auto expected = camsim::encodeJpeg(
            camsim::makePattern(number, camsim::kLiveViewWidth, camsim::kLiveViewHeight), 75);
        size = static_cast<long>(frame.size());
        ASSERT_EQ(sdk.getProp(h, 0x3335, 2, &size, frame.data()), 0);
        ASSERT_EQ(size, static_cast<long>(expected.size()));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.begin())) << number;
    }
    long none = 0;
    EXPECT_EQ(sdk.getProp(h, 0x3335, 2, &none, frame.data()), -1);  // no room
    ASSERT_EQ(sdk.setProp(h, 0x3302, 0L), 0);
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState).value_or(-1), 0);
    ASSERT_EQ(sdk.setProp(h, 0x3334, 0L), 0);
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState).value_or(-1), 2);
    size = static_cast<long>(frame.size());
    EXPECT_EQ(sdk.getProp(h, 0x3335, 2, &size, frame.data()), 0);

    // An indexed value: the index travels to the camera as the property operations' second parameter.
    long value = 0;
    ASSERT_EQ(sdk.getProp(h, 0x4220, 2, 1L, &value), 0);
    EXPECT_EQ(value, 7);
    ASSERT_EQ(sdk.setProp(h, 0x4219, 2, 1L, 2L), 0);
    EXPECT_EQ(camera.propertyText(camsim::prop::PriorityValue, 1), "2");
    EXPECT_EQ(camera.propertyText(camsim::prop::PriorityValue, 0), "7");
    ASSERT_EQ(sdk.getProp(h, 0x4220, 2, 1L, &value), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(sdk.setProp(h, 0x4219, 2, 1L, 0x10000L), -1);  // does not fit the camera's UINT16
    EXPECT_EQ(sdk.getProp(h, 0x4220, 2, 3L, &value), -1);    // an index the camera does not have
    EXPECT_EQ(sdk.getProp(h, 0x4220, 1, &value), -1);        // the SDK holds the call to its argument count
}

}  // namespace
