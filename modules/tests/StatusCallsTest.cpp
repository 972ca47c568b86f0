// Battery and media cards on the whole road: the SDK hands the calls to the model's module, which reads the
// simulated camera's battery levels and ratios and its cards' capacity and status; and which module bundles
// serve which form of the calls that models take with different argument counts.
#include <array>
#include <string>

#include "ModuleSdkFixture.h"
#include "camsim/VendorCodes.h"

namespace {

using camsim::prop::Battery;
using camsim::prop::BatteryRatios;
using camsim::prop::MediaCapacity;
using camsim::prop::MediaStatus;

// Each byte holds one level, the lowest byte first, so 0x04030201 splits into 1, 2, 3 and 4. Four
// different digits make a swapped output visible.
constexpr std::int64_t kLevels = 0x04030201;  // body 1, grip 2, second grip 3, second body 4

// Gives each model the same camera state, then asks for the battery values with the model's own
// count and with the counts of the other two forms. Only the model's own count may succeed.
TEST(StatusCalls, BatteryValuesComeInTheFormTheModelsModuleServes)
{
    const struct {
        const char* model;
        long count;
        // The eight-value form keeps the order of the six-value form (three levels, three ratios)
        // and appends the second body's level and ratio, so 4 and 20 land at indices 6 and 7.
        std::array<long, 8> expected;  // unwritten outputs stay -7
    } cases[] = {
        {"Q-M1", 2, {1, 2, -7, -7, -7, -7, -7, -7}},
        {"Q-M2", 6, {1, 2, 3, 80, 60, 40, -7, -7}},
        {"Q-V2", 8, {1, 2, 3, 80, 60, 40, 4, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        moduletest::OpenCamera open(c.model);
        ASSERT_TRUE(open.ok());
        ASSERT_TRUE(open.camera().setProperty(Battery, kLevels));
        ASSERT_TRUE(open.camera().setStringProperty(BatteryRatios, "80,60,40,20"));
        std::array<long, 8> v;
        v.fill(-7);
        long* p = v.data();
        // The eight pointers go along whatever n says, so n alone states the form. With n = 2 the
        // entries from index 2 on must still hold -7 afterwards.
        auto get = [&](long n) {
            return open.sdk.getProp(open.handle, 0x4055, n, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7);
        };
        ASSERT_EQ(get(c.count), 0);
        EXPECT_EQ(v, c.expected);
        for (long other : {2L, 6L, 8L}) {
            if (other != c.count) {
                EXPECT_EQ(get(other), -1) << other << " values: not this model's form";
            }
        }
        // One null output refuses the whole call, even though the first pointer is good. The cast
        // gives the null the same pointer type as a real output.
        long level = 0;
        if (c.count == 2) {
            EXPECT_EQ(open.sdk.getProp(open.handle, 0x4055, 2, &level, static_cast<long*>(nullptr)), -1);
        }
    }
}

// Uses the eight-value form, the one that also hands out the fourth ratio, to pin down how the
// comma-separated text becomes numbers and when it is refused.
TEST(StatusCalls, TheRatiosTextIsReadAsTheSdksOwnBatteryReportReadsIt)
{
    moduletest::OpenCamera open("Q-V2");
    ASSERT_TRUE(open.ok());
    ASSERT_TRUE(open.camera().setProperty(Battery, kLevels));
    // Three fields are the minimum and a fifth is ignored. In "x5,12abc, 7," the first field has
    // no leading digits and gives 0, the second stops at the letter and gives 12, the third skips
    // its blank and gives 7, and nothing follows the last comma, so the fourth is 0. "100,,0"
    // counts as two fields and fails.
    const struct {
        const char* text;
        long result;
        std::array<long, 4> ratios;  // body, grip, second grip, second body
    } cases[] = {
        {"100,0,0", 0, {100, 0, 0, 0}},  // no fourth field: 0
        {"90,80,70,60,50", 0, {90, 80, 70, 60}},
        {"x5,12abc, 7,", 0, {0, 12, 7, 0}},  // each field as far as it is a number
        {"100,0", -1, {}},
        {"100,,0", -1, {}},  // an empty field is a missing one
        {"", -1, {}},
    };
    // The camera stays open over the cases: the levels set above remain, and each case replaces
    // only the ratios text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(open.camera().setStringProperty(BatteryRatios, c.text));
        std::array<long, 8> v;
        v.fill(-7);
        long* p = v.data();
        ASSERT_EQ(open.sdk.getProp(open.handle, 0x4055, 8, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7),
                  c.result);
        if (c.result == 0) {
            // The ratios are not adjacent in the output: index 6 holds the second body's level, so
            // the fourth ratio is read from index 7.
            EXPECT_EQ((std::array<long, 4>{v[3], v[4], v[5], v[7]}), c.ratios);
        } else {
            // Index 0 is a level, which does not depend on the ratios text. It still has to stay
            // -7, so the text must be parsed before the first output is written.
            EXPECT_EQ(v[0], -7) << "nothing is written on a failure";
        }
    }
}

// A slot number, where the form has one, comes before the outputs and is counted: capacity takes 4
// or 1 + 4 = 5 arguments, status 1 or 1 + 1 = 2.
TEST(StatusCalls, CardCapacityAndStatusOfTheOnlyCardAndOfEachSlot)
{
    {
        // The inner block destroys this OpenCamera before the one for the next model is created.
        moduletest::OpenCamera open("Q-M1");
        ASSERT_TRUE(open.ok());
        auto& camera = open.camera();
        ASSERT_TRUE(camera.setPropertyText(MediaCapacity, "250,1200,8000,16000"));
        ASSERT_TRUE(camera.setPropertyText(MediaStatus, "3"));
        long c[4] = {};
        ASSERT_EQ(open.sdk.getProp(open.handle, 0x4068, 4, &c[0], &c[1], &c[2], &c[3]), 0);
        EXPECT_EQ(c[0], 250);
        EXPECT_EQ(c[3], 16000);
        long status = 0;
        ASSERT_EQ(open.sdk.getProp(open.handle, 0x4070, 1, &status), 0);
        EXPECT_EQ(status, 3);
        EXPECT_EQ(open.sdk.getProp(open.handle, 0x4070, 2, 1L, &status), -1) << "one card: no slot form";
        EXPECT_EQ(open.sdk.getProp(open.handle, 0x4068, 5, 1L, &c[0], &c[1], &c[2], &c[3]), -1);
    }

    // A body with three card slots.
    moduletest::OpenCamera open("VLM90 II");
    ASSERT_TRUE(open.ok());
    auto& camera = open.camera();
    // Builds each slot's values from its number, so an answer from the wrong slot is noticed: slot
    // 2 holds "200,21,22,23".
    for (std::uint32_t slot : {1u, 2u, 3u}) {
        const std::string n = std::to_string(slot);
        ASSERT_TRUE(camera.setPropertyText(MediaCapacity, n + "00," + n + "1," + n + "2," + n + "3", slot));
        // Slot 2 gets status 0 while the others get 4. The read below starts from -1, so the 0 has
        // to be written by the call and cannot be a leftover.
        ASSERT_TRUE(camera.setPropertyText(MediaStatus, slot == 2 ? "0" : "4", slot));
    }
    for (long slot : {1L, 2L, 3L}) {
        SCOPED_TRACE(slot);
        long c[4] = {};
        ASSERT_EQ(open.sdk.getProp(open.handle, 0x4068, 5, slot, &c[0], &c[1], &c[2], &c[3]), 0);
        EXPECT_EQ(c[0], slot * 100);
        // The last field is the slot digit followed by 3, for example 23 for slot 2, which is 2 *
        // 10 + 3.
        EXPECT_EQ(c[3], slot * 10 + 3);
        long status = -1;
        ASSERT_EQ(open.sdk.getProp(open.handle, 0x4070, 2, slot, &status), 0);
        EXPECT_EQ(status, slot == 2 ? 0 : 4);
    }
    // These markers are shared by the refused calls down to the end of the test, where c[0] and
    // status must still be -7. A refused call that wrote its first output would show there.
    long c[4] = {-7, -7, -7, -7}, status = -7;
    // Slots count from 1, so 0 and -1 lie below the range and 4 lies just past the three slots.
    for (long slot : {0L, 4L, -1L}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(open.sdk.getProp(open.handle, 0x4068, 5, slot, &c[0], &c[1], &c[2], &c[3]), -1);
        EXPECT_EQ(open.sdk.getProp(open.handle, 0x4070, 2, slot, &status), -1);
    }
    EXPECT_EQ(open.sdk.getProp(open.handle, 0x4068, 5, 1L, &c[0], &c[1], &c[2], static_cast<long*>(nullptr)), -1);
    EXPECT_EQ(open.sdk.getProp(open.handle, 0x4070, 2, 1L, static_cast<long*>(nullptr)), -1);
    EXPECT_EQ(open.sdk.getProp(open.handle, 0x4070, 1, &status), -1) << "slots: no single-card form";

    // A capacity of another length than four values is refused, not read in part.
    ASSERT_TRUE(camera.setPropertyText(MediaCapacity, "1,2,3", 1));
    EXPECT_EQ(open.sdk.getProp(open.handle, 0x4068, 5, 1L, &c[0], &c[1], &c[2], &c[3]), -1);
    EXPECT_EQ(c[0], -7);
    EXPECT_EQ(status, -7);
}

using ApiInfo = long (*)(long, char*, long*, char*);

// The argument count a bundle gives for a code, or -1 when it does not serve the code.
long servedCount(ApiInfo apiInfo, long apiCode)
{
    // The other two outputs are passed as null, since only the count is wanted. The count is used
    // only when the call returns 0.
    long count = -1;
    return apiInfo(apiCode, nullptr, &count, nullptr) == 0 ? count : -1;
}

// Asks the bundles directly, without the SDK or a camera, which argument count they report for
// each code.
TEST(StatusCalls, EachBundleServesOneFormOfTheCodesModelsTakeDifferently)
{
    // The one-card, one-AF-setting body, the bodies that read eight battery values, and the others.
    const struct {
        const char* module;
        long battery;
    } bundles[] = {
        {"QM1", 2},     {"QV2", 8},    {"QV2R", 8},   {"VLM90A", 8},   {"VLM90", 8},  {"QM2", 6},
        {"QM3", 6},     {"QM4", 6},    {"QN10", 6},   {"QV1", 6},      {"QAr2", 6},   {"QAr3", 6},
        {"Q70C", 6},    {"Q-M2", 6},   {"Q-M3", 6},   {"VLM40A", 6},   {"VLM40B", 6}, {"TetherVLM", 6},
        {"TetherQ", 6}, {"Webcam", 6}, {"KV0000", 6}, {"VLM40AII", 6},
    };
    for (const auto& b : bundles) {
        SCOPED_TRACE(b.module);
        // The table's name is completed to a bundle folder name, for example "QM1" to
        // "QM1API.bundle".
        host::Bundle* bundle = host::Bundle::open(std::string(MODULES_APP_RESOURCES "/") + b.module + "API.bundle");
        ASSERT_NE(bundle, nullptr);
        ASSERT_TRUE(bundle->load()) << bundle->lastError();
        // The symbol comes back untyped, so ApiInfo has to match the exported function's
        // signature; the compiler cannot check this cast.
        const auto entry = reinterpret_cast<ApiInfo>(bundle->symbol("RSDK_APICode2APIInfo"));
        ASSERT_NE(entry, nullptr);
        // A battery count of 2 marks the one-card body, so this single column also decides the
        // counts expected for the card and AF codes.
        const bool oneSlot = b.battery == 2;
        EXPECT_EQ(servedCount(entry, 0x4055), b.battery);
        EXPECT_EQ(servedCount(entry, 0x4068), oneSlot ? 4 : 5);
        EXPECT_EQ(servedCount(entry, 0x4070), oneSlot ? 1 : 2);
        EXPECT_EQ(servedCount(entry, 0x2203), oneSlot ? 1 : 2);
        EXPECT_EQ(servedCount(entry, 0x2204), oneSlot ? 1 : 2);
        EXPECT_EQ(servedCount(entry, 0x2205), 2);
        EXPECT_EQ(servedCount(entry, 0x2206), 2);
        // Here only the name is asked for. The same code has a different name in each form, so the
        // name must change together with the count.
        char name[256] = {};
        ASSERT_EQ(entry(0x2204, name, nullptr, nullptr), 0);
        EXPECT_EQ(std::string(name), oneSlot ? "MDGetAFMode" : "MDGetSlotAFMode");
        // entry points into the bundle's code and must not be called once the bundle is unloaded.
        bundle->unload();
        bundle->release();
    }
}

}  // namespace
