// Settings of several values through the real SDK, the module and camsim: pairs, word groups, the
// white-balance tune per mode, the monochrome colour's two lists and the card format of each model's form.
#include <string>
#include <utility>
#include <vector>

#include "ModuleSdkFixture.h"
#include "camsim/VendorCodes.h"

namespace {

namespace prop = camsim::prop;

// The SDK's get and set calls with as many long words as the vector holds (outputs: pointers to its longs).
long getWords(moduletest::OpenCamera& open, long api, std::vector<long>& out)
{
    // The SDK takes separate pointers and not an array, so each supported size needs its own call.
    // The -2 for other sizes differs from the 0 and -1 that the tests expect, so it cannot pass
    // for an SDK answer.
    auto& sdk = open.sdk;
    long* w = out.data();
    switch (out.size()) {
    case 2: return sdk.getProp(open.handle, api, 2, &w[0], &w[1]);
    case 4: return sdk.getProp(open.handle, api, 4, &w[0], &w[1], &w[2], &w[3]);
    default: ADD_FAILURE() << "no call with " << out.size() << " outputs"; return -2;
    }
}

// The vector's length becomes the argument count, which lets a test send a wrong shape simply by
// listing too few values: {40} for 0x216A goes out as a one-value call.
long setWords(moduletest::OpenCamera& open, long api, const std::vector<long>& in)
{
    auto& sdk = open.sdk;
    switch (in.size()) {
    case 0: return sdk.setProp(open.handle, api, 0);
    case 1: return sdk.setProp(open.handle, api, 1, in[0]);
    case 2: return sdk.setProp(open.handle, api, 2, in[0], in[1]);
    case 3: return sdk.setProp(open.handle, api, 3, in[0], in[1], in[2]);
    default: ADD_FAILURE() << "no call with " << in.size() << " values"; return -2;
    }
}

// One value of the camera: a property at an index, as the simulator writes it.
struct Held {
    std::uint16_t code;
    // What the index selects depends on the property: the first or second colour value, the crop
    // mode (0) or crop state (1), or the card slot of a format command.
    std::uint32_t index;
    const char* text;
};

// Puts values into the simulated camera as text and reads them back through the SDK as longs,
// covering values spread over two indices as well as word groups held in one text.
TEST(ValuePairCalls, ReadsGiveEveryValueTheCameraHolds)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    const struct {
        const char* what;
        long api;
        // Entries beyond the expected result are decoys: the second focus area holds 7,7, so a
        // read from the wrong index would not give 5,4.
        std::vector<Held> camera;
        // Its length also sets how many outputs the call asks for. 0x80000000L must arrive as a
        // positive long, so a word with its top bit set may not be sign-extended.
        std::vector<long> expected;
    } cases[] = {
        {"crop mode and crop state", 0x2268, {{prop::CropMode, 0, "1"}, {prop::CropMode, 1, "1"}}, {1, 1}},
        {"automatic crop, not cropped", 0x2268, {{prop::CropMode, 0, "0x8001"}, {prop::CropMode, 1, "0"}}, {0x8001, 0}},
        {"monochrome colour", 0x216B, {{prop::MonochromeColor, 0, "30"}, {prop::MonochromeColor, 1, "-20"}}, {30, -20}},
        {"command dial", 0x216E, {{prop::CommandDialStatus, 0, "1,0,1,0"}}, {1, 0, 1, 0}},
        {"function-category locks", 0x4042, {{prop::FunctionCategoryLock, 0, "1,0x80000000"}}, {1, 0x80000000L}},
        {"first custom focus-area size",
         0x2289,
         {{prop::FocusAreaCustom, 0, "5,4"}, {prop::FocusAreaCustom, 1, "7,7"}},
         {5, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Held& h : c.camera)
            ASSERT_TRUE(open.camera().setPropertyText(h.code, h.text, h.index));
        // The filler is not among the expected values, so an output left unwritten fails the
        // comparison.
        std::vector<long> out(c.expected.size(), -12345);
        ASSERT_EQ(getWords(open, c.api, out), 0);
        EXPECT_EQ(out, c.expected);
    }
}

// Sends values through the SDK and then looks at the simulated camera itself, so a mistake shared
// by the SDK's read and write paths cannot hide.
TEST(ValuePairCalls, WritesReachTheCamera)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    const struct {
        const char* what;
        long api;
        std::vector<long> values;
        // May list more than was sent: writing crop mode 1 also turns the crop state at index 1 to
        // 1, and formatting card 2 must leave the commands at indices 0 and 1 at 0.
        std::vector<Held> expected;
    } cases[] = {
        {"monochrome colour", 0x216A, {40, -30}, {{prop::MonochromeColor, 0, "40"}, {prop::MonochromeColor, 1, "-30"}}},
        {"crop mode", 0x2267, {1}, {{prop::CropMode, 0, "1"}, {prop::CropMode, 1, "1"}}},  // the picture is cropped
        {"sports finder", 0x2267, {2}, {{prop::CropMode, 0, "2"}}},
        {"focus-limiter position", 0x226A, {2, 3}, {{prop::FocusLimiterPos, 0, "2,3"}}},
        {"format of the second card",
         0x4064,
         {2},
         {{prop::CardCommand, 2, "1"}, {prop::CardCommand, 1, "0"}, {prop::CardCommand, 0, "0"}}},
    };
    // The cases share one open camera, so what one case writes is still there when the next one
    // runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(setWords(open, c.api, c.values), 0);
        // A property the camera does not hold reads as "none", which fails the comparison with a
        // clear message.
        for (const Held& h : c.expected)
            EXPECT_EQ(open.camera().propertyText(h.code, h.index).value_or("none"), h.text) << h.index;
    }
}

// Collects refusals by range, step, offered list, word size, slot and argument count, then checks
// on the camera that the stored values have not moved.
TEST(ValuePairCalls, WrongValuesAndShapesAreRefusedAndChangeNothing)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    auto& camera = open.camera();
    // The colour values run from -90 to 90 in steps of 10, so 35 falls between two steps and 1000
    // is out of range. 0x10000 is one more than 16 bits can hold. The shifts end at 9 and -9, so
    // 10 and -10 are the first values outside.
    const struct {
        const char* what;
        long api;
        std::vector<long> values;
    } refused[] = {
        {"second colour value outside the range", 0x216A, {40, 1000}},
        {"first colour value off the step", 0x216A, {35, 0}},
        {"a crop mode the camera does not offer", 0x2267, {5}},
        {"a negative focus-limiter word", 0x226A, {-1, 1}},
        {"a focus-limiter word too large for its type", 0x226A, {0x10000, 1}},
        {"no card 0", 0x4064, {0}},
        {"no card 4", 0x4064, {4}},
        {"a white-balance mode the camera does not list", 0x2304, {0x1234, 1, 1}},
        {"a red shift outside the range", 0x2304, {2, 10, 0}},
        {"a blue shift outside the range", 0x2304, {2, 0, -10}},
        {"the monochrome colour with one value", 0x216A, {40}},
        {"the white-balance tune without its mode", 0x2304, {1, 1}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(setWords(open, r.api, r.values), -1);
    }
    // The 40 sent together with 1000 is valid by itself. That it was not stored means both values
    // are checked before the first is written.
    EXPECT_EQ(camera.propertyText(prop::MonochromeColor, 0), "0") << "a refused pair leaves its first value";
    EXPECT_EQ(camera.propertyText(prop::MonochromeColor, 1), "0");
    EXPECT_EQ(camera.propertyText(prop::FocusLimiterPos, 0), "0,1");
    EXPECT_EQ(camera.propertyText(prop::WhiteBalanceShiftRed, 0), "0");

    auto& sdk = open.sdk;
    long a = 0, b = 0;
    EXPECT_EQ(sdk.getProp(open.handle, 0x216B, 1, &a), -1);  // the SDK holds the argument count
    EXPECT_EQ(sdk.getProp(open.handle, 0x216E, 2, &a, &b), -1);
    // A null in the last place is refused although the outputs before it are usable.
    EXPECT_EQ(sdk.getProp(open.handle, 0x216B, 2, &a, static_cast<long*>(nullptr)), -1);
    EXPECT_EQ(sdk.getProp(open.handle, 0x2305, 3, 2L, &a, static_cast<long*>(nullptr)), -1);
    // A word group the camera holds short is refused, not read past its end.
    ASSERT_TRUE(camera.setPropertyText(prop::CommandDialStatus, "1,1,1"));
    // The camera now holds three words where the call wants four. The 77s must survive in all four
    // places, so the length has to be checked before anything is copied.
    std::vector<long> dial(4, 77);
    EXPECT_EQ(getWords(open, 0x216E, dial), -1);
    EXPECT_EQ(dial, (std::vector<long>{77, 77, 77, 77}));
}

// Index 0 of the shift properties is the shift in effect; the later indices keep one tune per
// mode, in the order the camera lists the modes, so mode 2 is at index 1 and 0x8002 at index 5.
// The steps build on each other and cannot be reordered.
TEST(ValuePairCalls, TheWhiteBalanceTuneIsKeptPerModeAndTheModeInEffectShowsInTheShift)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    auto& sdk = open.sdk;
    auto& camera = open.camera();
    RSDK_HANDLE h = open.handle;
    // The expectations below rely on mode 2 being in effect at the start.
    ASSERT_EQ(camera.property(prop::WhiteBalance), 2);  // the first mode the camera lists
    constexpr long kCloudy = 0x8002;                    // the fifth

    // The values are mode, red and blue. As this mode is in effect, the tune shows at index 0 as
    // well as at the mode's own index.
    ASSERT_EQ(sdk.setProp(h, 0x2304, 3, 2L, 3L, -4L), 0);
    EXPECT_EQ(camera.propertyText(prop::WhiteBalanceShiftRed, 0), "3");
    EXPECT_EQ(camera.propertyText(prop::WhiteBalanceShiftBlue, 0), "-4");
    EXPECT_EQ(camera.propertyText(prop::WhiteBalanceShiftRed, 1), "3") << "kept for the mode too";

    // This mode is not in effect, so its tune goes to index 5 only and the 3 at index 0 stays.
    ASSERT_EQ(sdk.setProp(h, 0x2304, 3, kCloudy, -2L, 5L), 0);
    EXPECT_EQ(camera.propertyText(prop::WhiteBalanceShiftRed, 5), "-2");
    EXPECT_EQ(camera.propertyText(prop::WhiteBalanceShiftBlue, 5), "5");
    EXPECT_EQ(camera.propertyText(prop::WhiteBalanceShiftRed, 0), "3") << "another mode leaves the shift in effect";

    long red = 0, blue = 0;
    ASSERT_EQ(sdk.getProp(h, 0x2305, 3, kCloudy, &red, &blue), 0);
    EXPECT_EQ(std::make_pair(red, blue), std::make_pair(-2L, 5L));
    // Changes only the red shift in effect, so the next read of mode 2 gives the new 7 beside the
    // old blue -4.
    ASSERT_TRUE(camera.setProperty(prop::WhiteBalanceShiftRed, 7));  // changed on the camera
    ASSERT_EQ(sdk.getProp(h, 0x2305, 3, 2L, &red, &blue), 0);
    EXPECT_EQ(std::make_pair(red, blue), std::make_pair(7L, -4L));
    // A change of mode brings the new mode's tune into effect; the mode left keeps its own.
    ASSERT_TRUE(camera.setProperty(prop::WhiteBalance, kCloudy));
    ASSERT_EQ(sdk.getProp(h, 0x2305, 3, kCloudy, &red, &blue), 0);
    EXPECT_EQ(std::make_pair(red, blue), std::make_pair(-2L, 5L)) << "the mode in effect reads the shift applied";
    // The mode change replaced the 7 at index 0 with the -2 stored earlier for the new mode.
    EXPECT_EQ(camera.propertyText(prop::WhiteBalanceShiftRed, 0), "-2");
    // Mode 2 is no longer in effect but still gives 7, so the change made on the camera was kept
    // for that mode too.
    ASSERT_EQ(sdk.getProp(h, 0x2305, 3, 2L, &red, &blue), 0);
    EXPECT_EQ(std::make_pair(red, blue), std::make_pair(7L, -4L));
    EXPECT_EQ(sdk.getProp(h, 0x2305, 3, 0x1234L, &red, &blue), -1);

    // The limits: red minimum, blue minimum, red maximum, blue maximum.
    std::vector<long> limits(4, 0);
    // The count of 5 is the mode plus four outputs; the same call with 4 is refused below.
    ASSERT_EQ(sdk.capProp(h, 0x2324, 5, 2L, &limits[0], &limits[1], &limits[2], &limits[3]), 0);
    EXPECT_EQ(limits, (std::vector<long>{-9, -9, 9, 9}));
    EXPECT_EQ(sdk.capProp(h, 0x2324, 5, 0x1234L, &limits[0], &limits[1], &limits[2], &limits[3]), -1);
    EXPECT_EQ(sdk.capProp(h, 0x2324, 4, 2L, &limits[0], &limits[1], &limits[2]), -1);
}

// Each list is a pair of arguments, a count and a buffer. The first call asks for the lengths, the
// second passes the room in and receives the values.
TEST(ValuePairCalls, TheMonochromeColourListsBothValuesAsTwoCallLists)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    auto& sdk = open.sdk;
    long first = 0, second = 0;
    // Null buffers turn the call into a question for the lengths only.
    ASSERT_EQ(
        sdk.capProp(open.handle, 0x2196, 4, &first, static_cast<long*>(nullptr), &second, static_cast<long*>(nullptr)),
        0);
    // From -90 to 90 is 180, which is 18 steps of 10, and both ends count: 19 values.
    EXPECT_EQ(first, 19);  // -90 to 90 by 10
    EXPECT_EQ(second, 19);

    // The second buffer is larger than the room stated for it, so its last two entries catch a
    // write past the third.
    std::vector<long> list1(19, 0), list2(5, 12345);
    long room2 = 3;
    // first still holds the 19 from the call before and now states the room in list1.
    ASSERT_EQ(sdk.capProp(open.handle, 0x2196, 4, &first, list1.data(), &room2, list2.data()), 0);
    EXPECT_EQ(list1.front(), -90);
    EXPECT_EQ(list1.back(), 90);
    // The count comes back as the number written, 3, and not as the full length of 19.
    EXPECT_EQ(room2, 3);
    EXPECT_EQ(list2, (std::vector<long>{-90, -80, -70, 12345, 12345})) << "only the stated room is written";
}

// Checks that a model refuses the other form of the format call, and that its own form reaches the
// right card.
TEST(ValuePairCalls, EachModelFormatsTheCardWithItsOwnForm)
{
    {
        moduletest::OpenCamera open("Q-M1");
        ASSERT_TRUE(open.ok());
        // The refused form has to be tried first: once the call without values succeeds, the
        // command at index 1 reads "1" and could no longer show that the refusal left it alone.
        EXPECT_EQ(open.sdk.setProp(open.handle, 0x4064, 1, 1L), -1);
        EXPECT_EQ(open.camera().propertyText(prop::CardCommand, 1), "0");
        ASSERT_EQ(open.sdk.setProp(open.handle, 0x4064, 0), 0);
        // The form without a slot number ends up at index 1, the only card.
        EXPECT_EQ(open.camera().propertyText(prop::CardCommand, 1), "1");
    }
    {
        moduletest::OpenCamera open("Q-V2");
        ASSERT_TRUE(open.ok());
        EXPECT_EQ(open.sdk.setProp(open.handle, 0x4064, 0), -1);
        // The slot number picks the index on the camera, so 2 sets the command at index 2.
        ASSERT_EQ(open.sdk.setProp(open.handle, 0x4064, 1, 2L), 0);
        EXPECT_EQ(open.camera().propertyText(prop::CardCommand, 2), "1");
    }
}

}  // namespace
