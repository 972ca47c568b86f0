// AF mode and focus area per AF-setting slot on the whole road: the SDK hands the calls to the model's module,
// which reads and writes the simulated camera's value at the slot's index.
#include <cstdint>

#include "ModuleSdkFixture.h"
#include "camsim/VendorCodes.h"

namespace {

using camsim::prop::AFMode;
using camsim::prop::FocusArea;

// The focus area record as the caller lays it out: three 64-bit words, passed by address. The
// camera keeps each as an INT32, so values are narrowed on the way in and widened on the way out.
struct Area {
    std::int64_t value[3];
};

TEST(FocusSlotCalls, AFModeBySlotReachesTheCamerasValueAtThatIndex)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    auto& sdk = open.sdk;
    auto& camera = open.camera();
    RSDK_HANDLE h = open.handle;

    // Slot 3 is left out on purpose, so that its starting value can show that writes to its
    // neighbours do not spill over.
    const struct {
        long slot;
        long mode;
    } writes[] = {{0, 0x8002}, {1, 0x8003}, {2, 2}, {4, 0x8002}};
    for (const auto& w : writes) {
        SCOPED_TRACE(w.slot);
        // The 2 counts the arguments after it. They go through a variadic call, so each must be a
        // long, hence the field types here and the L suffixes below.
        ASSERT_EQ(sdk.setProp(h, 0x2203, 2, w.slot, w.mode), 0);
        EXPECT_EQ(camera.propertyText(AFMode, static_cast<std::uint32_t>(w.slot)), std::to_string(w.mode));
    }
    EXPECT_EQ(camera.propertyText(AFMode, 3), std::to_string(0x8001)) << "a slot not written keeps its value";
    // 32769 is 0x8001. Slot 2 was last set to 2 through the SDK, so reading 0x8001 back shows that
    // the value comes from the camera and not from an earlier write.
    ASSERT_TRUE(camera.setPropertyText(AFMode, "32769", 2));
    long mode = 0;
    ASSERT_EQ(sdk.getProp(h, 0x2204, 2, 2L, &mode), 0);
    EXPECT_EQ(mode, 0x8001);
    ASSERT_EQ(sdk.getProp(h, 0x2204, 2, 1L, &mode), 0);
    EXPECT_EQ(mode, 0x8003);

    EXPECT_EQ(sdk.setProp(h, 0x2203, 2, 1L, 0x8004L), -1) << "not a mode the camera offers";
    // Cut to 16 bits this would be 0x8001, a mode the camera accepts, so the refusal depends on a
    // range check before narrowing.
    EXPECT_EQ(sdk.setProp(h, 0x2203, 2, 1L, 0x18001L), -1) << "does not fit the camera's UINT16";
    EXPECT_EQ(sdk.setProp(h, 0x2203, 2, 5L, 0x8001L), -1) << "no such slot";
    EXPECT_EQ(sdk.getProp(h, 0x2204, 2, 5L, &mode), -1);
    EXPECT_EQ(sdk.getProp(h, 0x2204, 2, 1L, static_cast<long*>(nullptr)), -1);
    // Slot 1 still holds the loop's value after the refused writes.
    EXPECT_EQ(camera.propertyText(AFMode, 1), std::to_string(0x8003));
    EXPECT_EQ(sdk.getProp(h, 0x2204, 1, &mode), -1) << "a body with slots has no form without one";
    EXPECT_EQ(sdk.setProp(h, 0x2203, 1, 0x8001L), -1);
}

TEST(FocusSlotCalls, TheFirstBodysOneAFModeIsThePropertysOwnValue)
{
    moduletest::OpenCamera open("Q-M1");
    ASSERT_TRUE(open.ok());
    ASSERT_EQ(open.sdk.setProp(open.handle, 0x2203, 1, 0x8002L), 0);
    EXPECT_EQ(open.camera().property(AFMode).value_or(0), 0x8002);
    // Changed on the camera's side, so the read cannot pass by repeating the 0x8002 just set.
    ASSERT_TRUE(open.camera().setProperty(AFMode, 2));
    long mode = 0;
    ASSERT_EQ(open.sdk.getProp(open.handle, 0x2204, 1, &mode), 0);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(open.sdk.getProp(open.handle, 0x2204, 2, 0L, &mode), -1) << "no slot form on this body";
    EXPECT_EQ(open.sdk.setProp(open.handle, 0x2203, 2, 0L, 0x8001L), -1);
}

TEST(FocusSlotCalls, FocusAreaBySlotTravelsAsItsThreeValues)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    auto& sdk = open.sdk;
    auto& camera = open.camera();
    RSDK_HANDLE h = open.handle;

    for (long slot : {0L, 1L, 2L, 4L}) {
        SCOPED_TRACE(slot);
        // Each slot gets its own values, with a negative first one to check the sign: slot 1 holds
        // -7,3,2, which the refusal check below relies on.
        Area area{{-6 - slot, 2 + slot, 2}};
        ASSERT_EQ(sdk.setProp(h, 0x2205, 2, slot, &area), 0);
        EXPECT_EQ(camera.propertyText(FocusArea, static_cast<std::uint32_t>(slot)),
                  std::to_string(-6 - slot) + "," + std::to_string(2 + slot) + ",2");
    }
    ASSERT_TRUE(camera.setPropertyText(FocusArea, "-12,7,5", 2));
    Area read{{99, 99, 99}};
    ASSERT_EQ(sdk.getProp(h, 0x2206, 2, 2L, &read), 0);
    EXPECT_EQ(read.value[0], -12);
    EXPECT_EQ(read.value[1], 7);
    EXPECT_EQ(read.value[2], 5);

    // 0x80000000 is 2147483648, one more than an INT32 holds; cut to 32 bits it would turn
    // negative.
    Area tooLarge{{0x80000000LL, 0, 1}};
    EXPECT_EQ(sdk.setProp(h, 0x2205, 2, 1L, &tooLarge), -1) << "does not fit the camera's INT32";
    EXPECT_EQ(camera.propertyText(FocusArea, 1), "-7,3,2");
    EXPECT_EQ(sdk.setProp(h, 0x2205, 2, 1L, static_cast<Area*>(nullptr)), -1);
    // The record holds the valid area just read, so the slot alone is the reason for refusal.
    EXPECT_EQ(sdk.setProp(h, 0x2205, 2, 5L, &read), -1) << "no such slot";
    EXPECT_EQ(sdk.getProp(h, 0x2206, 2, 2L, static_cast<Area*>(nullptr)), -1);

    // An area of another length than three values is refused and the record left as it was.
    ASSERT_TRUE(camera.setPropertyText(FocusArea, "1,2", 4));
    // Refilled with 99 so that a partly copied record would show.
    read = {{99, 99, 99}};
    EXPECT_EQ(sdk.getProp(h, 0x2206, 2, 4L, &read), -1);
    EXPECT_EQ(read.value[0], 99);
}

}  // namespace
