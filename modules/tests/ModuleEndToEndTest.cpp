// The module on the whole road: the SDK opens a simulated camera, loads the module RSDK.DAT names for its model,
// and the generic calls read, set and describe a property of the camera through it, run its live view and
// reach the values of an indexed property.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camsim/ImageFactory.h"
#include "camsim/Simulator.h"
#include "camsim/VendorCodes.h"
#include "host/Bundle.h"
#include "sdk/RSDKTypes.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

struct Sdk {
    long (*init)(void*);
    long (*exit)();
    long (*detect)(long, char*, char*, long*);
    long (*openEx)(char*, RSDK_HANDLE*, long*, void*);
    long (*close)(RSDK_HANDLE);
    long (*capProp)(RSDK_HANDLE, long, long, ...);
    long (*setProp)(RSDK_HANDLE, long, long, ...);
    long (*getProp)(RSDK_HANDLE, long, long, ...);
};

template <typename T>
void bind(host::Bundle& bundle, T& f, const char* name, bool& complete)
{
    f = reinterpret_cast<T>(bundle.symbol(name));
    complete = complete && f != nullptr;
}

TEST(ModuleEndToEnd, GenericCallsReachTheCameraThroughTheModule) {
    host::Bundle* bundle = host::Bundle::open(MODULES_APP_RESOURCES "/QVLMAPI.bundle");
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(bundle->load()) << bundle->lastError();
    Sdk sdk{};
    bool complete = true;
    bind(*bundle, sdk.init, "RSDK_Init", complete);
    bind(*bundle, sdk.exit, "RSDK_Exit", complete);
    bind(*bundle, sdk.detect, "RSDK_Detect", complete);
    bind(*bundle, sdk.openEx, "RSDK_OpenEx", complete);
    bind(*bundle, sdk.close, "RSDK_Close", complete);
    bind(*bundle, sdk.capProp, "RSDK_CapProp", complete);
    bind(*bundle, sdk.setProp, "RSDK_SetProp", complete);
    bind(*bundle, sdk.getProp, "RSDK_GetProp", complete);
    const bool generic = bundle->symbol("RSDK_GetPropertyCaps") != nullptr;
    if (!complete || !generic) {
        bundle->unload();
        bundle->release();
        GTEST_SKIP() << "the SDK does not open cameras or serve the generic property calls yet";
    }

    testsupport::TempDir dir;
    camsim::Options options;
    options.model = "Q-M1";
    options.usbSocket = dir.file("usb.sock");
    camsim::Simulator camera(options);
    ASSERT_TRUE(camera.start()) << camera.error();
    testsupport::ScopedEnv usb("KTLPTP_VIRTUAL", *options.usbSocket);
    testsupport::ScopedEnv hosts("KTLPTPIP_HOSTS", std::nullopt);
    testsupport::ScopedEnv vendor("KTLPTP_VENDOR_ID", std::nullopt);

    ASSERT_EQ(sdk.init(bundle), 0);
    long count = 0;
    ASSERT_EQ(sdk.detect(0x01, nullptr, nullptr, &count), 0);
    ASSERT_EQ(count, 1);
    RSDK_HANDLE h = nullptr;
    long mode = 0;
    char device[] = "IDEX:0";
    char module[256] = {};
    ASSERT_EQ(sdk.openEx(device, &h, &mode, module), 0);
    EXPECT_STREQ(module, "QM1");  // RSDK.DAT's module for the model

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
        const auto expected =
            camsim::encodeJpeg(camsim::makePattern(number, camsim::kLiveViewWidth, camsim::kLiveViewHeight), 75);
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

    EXPECT_EQ(sdk.close(h), 0);
    EXPECT_EQ(sdk.exit(), 0);
    bundle->unload();
    bundle->release();
}

} // namespace
