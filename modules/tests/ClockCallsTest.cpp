// The camera clock and the lens zoom operation on the whole road: the SDK's set call reaches the simulated
// camera's DateTime and zoom-operation properties through the module, which refuses a date that does not exist
// before anything is sent.
#include <algorithm>
#include <string>
#include <vector>

#include "ModuleSdkFixture.h"
#include "camsim/VendorCodes.h"

namespace {

struct Clock {
    long year, month, day, hour, minute, second;
};

long setClock(moduletest::OpenCamera& open, const Clock& c)
{
    return open.sdk.setProp(open.handle, 0x4001, 6, c.year, c.month, c.day, c.hour, c.minute, c.second);
}

std::string cameraClock(moduletest::OpenCamera& open)
{
    return open.camera().propertyText(camsim::prop::DateTime).value_or("?");
}

TEST(ClockCalls, TheClockIsSetToTheDateAndTimeGiven)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    const struct {
        Clock clock;
        const char* text;
    } cases[] = {
        {{2024, 3, 5, 6, 7, 8}, "20240305T060708"},    {{2024, 2, 29, 23, 59, 59}, "20240229T235959"},  // a leap year
        {{2000, 2, 29, 0, 0, 0}, "20000229T000000"},  // divisible by 400: a leap year
        {{2023, 12, 31, 12, 0, 0}, "20231231T120000"}, {{9999, 1, 1, 0, 0, 0}, "99990101T000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setClock(open, c.clock), 0) << c.text;
        EXPECT_EQ(cameraClock(open), c.text);
    }
}

TEST(ClockCalls, ADateOrTimeThatDoesNotExistIsRefusedAndTheClockKept)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    ASSERT_EQ(setClock(open, {2024, 6, 1, 10, 20, 30}), 0);
    const struct {
        Clock clock;
        const char* why;
    } cases[] = {
        {{2024, 13, 1, 0, 0, 0}, "month 13"},
        {{2024, 0, 1, 0, 0, 0}, "month 0"},
        {{2024, 1, 32, 0, 0, 0}, "day 32"},
        {{2024, 4, 31, 0, 0, 0}, "31 April"},
        {{2023, 2, 30, 0, 0, 0}, "30 February"},
        {{2023, 2, 29, 0, 0, 0}, "29 February of a common year"},
        {{1900, 2, 29, 0, 0, 0}, "a century not divisible by 400"},
        {{2024, 1, 0, 0, 0, 0}, "day 0"},
        {{2024, 1, 1, 24, 0, 0}, "hour 24"},
        {{2024, 1, 1, 0, 60, 0}, "minute 60"},
        {{2024, 1, 1, 0, 0, 60}, "second 60"},
        {{2024, 1, 1, -1, 0, 0}, "a negative hour"},
        {{10000, 1, 1, 0, 0, 0}, "a five-digit year"},
        {{0, 1, 1, 0, 0, 0}, "year 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setClock(open, c.clock), -1) << c.why;
        EXPECT_EQ(cameraClock(open), "20240601T102030") << c.why;
    }
    // The SDK holds the call to its six values.
    EXPECT_EQ(open.sdk.setProp(open.handle, 0x4001, 5, 2024L, 1L, 1L, 0L, 0L), -1);
}

// A host that writes the clock itself is held to the form the camera takes.
TEST(ClockCalls, TheCameraTakesOnlyARealDateInPtpsForm)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    host::Bundle* bundle = host::Bundle::open(MODULES_APP_RESOURCES "/QVLMAPI.bundle");
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(bundle->load());  // a load of this test's own, given back below
    using SetPropertyValue = long (*)(RSDK_HANDLE, long, long, void*);
    auto setText = reinterpret_cast<SetPropertyValue>(bundle->symbol("RSDK_SetPropertyValue"));
    ASSERT_NE(setText, nullptr);
    const std::string before = cameraClock(open);
    for (const char* text : {"20241305T060708", "20230229T000000", "20240305 060708", "20240305T0607",
                             "20240305T060708Z", "2024030aT060708"}) {
        std::vector<char> value(256, '\0');
        std::copy(text, text + std::char_traits<char>::length(text), value.begin());
        EXPECT_EQ(setText(open.handle, camsim::prop::DateTime, 0xFFFF, value.data()), -1) << text;
        EXPECT_EQ(cameraClock(open), before) << text;
    }
    std::vector<char> good(256, '\0');
    std::string("20240229T120000").copy(good.data(), 15);
    EXPECT_EQ(setText(open.handle, camsim::prop::DateTime, 0xFFFF, good.data()), 0);
    EXPECT_EQ(cameraClock(open), "20240229T120000");
    bundle->unload();
    bundle->release();
}

TEST(ClockCalls, TheLensZoomOperationArrivesAsGiven)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    auto& sdk = open.sdk;
    auto operation = [&] { return open.camera().propertyText(camsim::prop::LensZoomOperation).value_or("?"); };
    EXPECT_EQ(operation(), "2,0,10");  // stopped
    ASSERT_EQ(sdk.setProp(open.handle, 0x2273, 3, 1L, 1L, 20L), 0);
    EXPECT_EQ(operation(), "1,1,20");
    ASSERT_EQ(sdk.setProp(open.handle, 0x2273, 3, 1L, 0L, -30L), 0);  // the module does not judge the values
    EXPECT_EQ(operation(), "1,0,-30");
    ASSERT_EQ(sdk.setProp(open.handle, 0x2273, 3, 2L, 0L, 10L), 0);
    EXPECT_EQ(operation(), "2,0,10");

    EXPECT_EQ(sdk.setProp(open.handle, 0x2273, 3, 1L, 1L, 0x80000000L), -1);  // beyond the camera's INT32
    EXPECT_EQ(sdk.setProp(open.handle, 0x2273, 3, 7L, 0L, 0L), -1);           // an operation the camera lacks
    EXPECT_EQ(sdk.setProp(open.handle, 0x2273, 2, 1L, 1L), -1);               // the SDK holds the count
    EXPECT_EQ(operation(), "2,0,10");
}

}  // namespace
