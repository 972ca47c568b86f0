// The capability calls on the whole road: the SDK's capability call reaches the simulated camera's descriptions
// through the module, a NULL list gives the count, and no answer is written past the room the caller gave.
#include <algorithm>
#include <functional>
#include <vector>

#include "ModuleSdkFixture.h"
#include "camsim/VendorCodes.h"

namespace {

// Mark for places a call must leave alone. It equals none of the values the camera is expected to
// give, so a stray write shows.
constexpr long kUntouched = 0x5A5A;
constexpr std::uint16_t kAfMode = 0x501C;

TEST(CapabilityCalls, TheAFModesOfASlotAreListedInTwoCalls)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    auto& sdk = open.sdk;
    RSDK_HANDLE h = open.handle;
    // The smallest and largest slots taken here are 0 and 4; the refusals below try -1 and 5, just
    // outside them.
    for (long slot : {0L, 1L, 2L, 4L}) {
        long count = 0;
        // The cast gives the null its pointer type, so that the argument is passed as a list
        // pointer and not as an integer.
        ASSERT_EQ(sdk.capProp(h, 0x2234, 3, slot, &count, static_cast<long*>(nullptr)), 0) << slot;
        EXPECT_EQ(count, 4) << slot;
        // One element more than the four values: the fifth must still hold the mark after the
        // call. The count from the first call, 4, serves as the room of the second.
        std::vector<long> list(5, kUntouched);
        ASSERT_EQ(sdk.capProp(h, 0x2234, 3, slot, &count, list.data()), 0) << slot;
        EXPECT_EQ(count, 4);
        EXPECT_EQ(list, (std::vector<long>{2, 0x8001, 0x8002, 0x8003, kUntouched})) << slot;
    }

    // Less room than values: only the room is written, and the count says how much.
    std::vector<long> list(3, kUntouched);
    // The count goes in as room and comes back as the number written: 2 of the camera's 4 values,
    // with the third element left as the guard.
    long room = 2;
    ASSERT_EQ(sdk.capProp(h, 0x2234, 3, 1L, &room, list.data()), 0);
    EXPECT_EQ(room, 2);
    EXPECT_EQ(list, (std::vector<long>{2, 0x8001, kUntouched}));

    // The list follows the camera's.
    ASSERT_TRUE(open.camera().setPropertyValues(kAfMode, {0x8001, 0x8003}));
    // With the camera's list cut to two values, the same query must give 2 and not the 4 seen
    // earlier, so a count kept from an earlier call would fail here.
    long count = 0;
    ASSERT_EQ(sdk.capProp(h, 0x2234, 3, 2L, &count, static_cast<long*>(nullptr)), 0);
    EXPECT_EQ(count, 2);
}

TEST(CapabilityCalls, AnUnsoundCapabilityCallIsRefusedAndWritesNothing)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    auto& sdk = open.sdk;
    RSDK_HANDLE h = open.handle;
    long count = kUntouched, count2 = kUntouched;
    std::vector<long> list(8, kUntouched), list2(8, kUntouched);
    long* none = nullptr;
    // The cases share these variables by reference, so each has to start from the marks again;
    // otherwise one case's write would be blamed on the next.
    auto reset = [&] {
        count = kUntouched;
        count2 = kUntouched;
        list.assign(8, kUntouched);
        list2.assign(8, kUntouched);
    };
    // countKept is false where the case itself sets count inside its call, to -1 or 63: the value
    // saved before the call then no longer matches, whatever the module does. The case that makes
    // count2 negative keeps it true, since count is untouched there.
    const struct {
        const char* why;
        std::function<long()> call;
        bool countKept;
    } cases[] = {
        {"AF modes of a slot the camera lacks", [&] { return sdk.capProp(h, 0x2234, 3, 5L, &count, list.data()); },
         true},
        {"AF modes of a negative slot", [&] { return sdk.capProp(h, 0x2234, 3, -1L, &count, list.data()); }, true},
        {"AF modes without a count", [&] { return sdk.capProp(h, 0x2234, 3, 0L, none, list.data()); }, true},
        {"AF modes with negative room",
         [&] {
             count = -1;
             return sdk.capProp(h, 0x2234, 3, 0L, &count, list.data());
         },
         false},
        {"AF modes with another argument count", [&] { return sdk.capProp(h, 0x2234, 2, &count, list.data()); }, true},
        {"focus area range of a slot the camera lacks",
         [&] { return sdk.capProp(h, 0x2235, 3, 5L, list.data(), list2.data()); }, true},
        {"focus area range without its second place", [&] { return sdk.capProp(h, 0x2235, 3, 0L, list.data(), none); },
         true},
        {"focus position range with less than 64 bytes of room",
         [&] {
             count = 63;
             return sdk.capProp(h, 0x2259, 2, &count, list.data());
         },
         false},
        {"focus position range without a block", [&] { return sdk.capProp(h, 0x2259, 2, &count, none); }, true},
        {"zoom operations without the second count",
         [&] { return sdk.capProp(h, 0x2272, 4, &count, list.data(), none, list2.data()); }, true},
        {"zoom operations with negative room for the second list",
         [&] {
             count2 = -1;
             return sdk.capProp(h, 0x2272, 4, &count, list.data(), &count2, list2.data());
         },
         true},
    };
    for (const auto& c : cases) {
        reset();
        // Taken after the reset and before the case runs, so it holds the mark. Only the first
        // count is compared; count2 is not checked.
        const long before = count;
        EXPECT_EQ(c.call(), -1) << c.why;
        if (c.countKept) {
            EXPECT_EQ(count, before) << c.why;
        }
        // Both lists are compared whole, so even one element written before the refusal fails the
        // case.
        EXPECT_EQ(list, std::vector<long>(8, kUntouched)) << c.why;
        EXPECT_EQ(list2, std::vector<long>(8, kUntouched)) << c.why;
    }
}

TEST(CapabilityCalls, TheFocusAreaRangeGivesTheSmallestAndLargestArea)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    for (long slot : {0L, 4L}) {
        // The caller's places have room for four values each; three are the camera's.
        std::vector<long> block(8, kUntouched);
        // The two output pointers lie in one block: elements 0 to 3 take the smallest area and 4
        // to 7 the largest. Elements 3 and 7 must keep the mark, which shows that three values are
        // written to each place.
        ASSERT_EQ(open.sdk.capProp(open.handle, 0x2235, 3, slot, &block[0], &block[4]), 0) << slot;
        EXPECT_EQ(block, (std::vector<long>{-12, -8, 1, kUntouched, 12, 8, 6, kUntouched})) << slot;
    }
}

TEST(CapabilityCalls, TheFocusPositionRangeFillsTheBlockAfterTheCallersValues)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    std::vector<long> block(9, 0);
    // The first two elements are the caller's own and have to survive the call; the answer starts
    // at the third. The size is in bytes: eight longs of 8 bytes make the 64 passed below, and the
    // ninth element is the guard.
    block[0] = 64;
    block[1] = 65536;
    block[8] = kUntouched;  // just past the block
    long size = 64;
    ASSERT_EQ(open.sdk.capProp(open.handle, 0x2259, 2, &size, block.data()), 0);
    EXPECT_EQ(size, 64);
    // The two ends of the camera's focus position range, no margins, its step, no fine step.
    EXPECT_EQ(block, (std::vector<long>{64, 65536, 0, 1000, 0, 0, 1, 0, kUntouched}));
}

TEST(CapabilityCalls, TheLensZoomOperationsComeAsTwoLists)
{
    moduletest::OpenCamera open("Q-M2");
    ASSERT_TRUE(open.ok());
    auto& sdk = open.sdk;
    RSDK_HANDLE h = open.handle;
    long* none = nullptr;
    long count1 = 0, count2 = 0;
    // With both lists null the call gives both counts at once, and neither count needs a starting
    // value.
    ASSERT_EQ(sdk.capProp(h, 0x2272, 4, &count1, none, &count2, none), 0);
    EXPECT_EQ(count1, 2);
    EXPECT_EQ(count2, 2);

    // Each list has its own room. Room 8 comes back as 2, the number the camera has. Rooms 1 and 0
    // give one value in the first list and none in the second, and the call still succeeds.
    const struct {
        long room1, room2;
        std::vector<long> list1, list2;
    } cases[] = {
        {2, 2, {1, 2, kUntouched}, {0, 1, kUntouched}},
        {8, 8, {1, 2, kUntouched}, {0, 1, kUntouched}},
        {1, 0, {1, kUntouched, kUntouched}, {kUntouched, kUntouched, kUntouched}},
    };
    for (const auto& c : cases) {
        // Three elements for at most two values, so the last one is a guard even when the stated
        // room is 8.
        std::vector<long> list1(3, kUntouched), list2(3, kUntouched);
        count1 = c.room1;
        count2 = c.room2;
        ASSERT_EQ(sdk.capProp(h, 0x2272, 4, &count1, list1.data(), &count2, list2.data()), 0);
        EXPECT_EQ(count1, std::min<long>(c.room1, 2));
        EXPECT_EQ(count2, std::min<long>(c.room2, 2));
        EXPECT_EQ(list1, c.list1) << c.room1;
        EXPECT_EQ(list2, c.list2) << c.room2;
    }

    // A lens with the drive alone, toward the tele end only; a camera answer that does not hold two lists is
    // refused.
    ASSERT_TRUE(open.camera().setPropertyText(camsim::prop::LensZoomOperations, "1,1,1,1"));
    std::vector<long> list1(3, kUntouched), list2(3, kUntouched);
    count1 = count2 = 3;
    ASSERT_EQ(sdk.capProp(h, 0x2272, 4, &count1, list1.data(), &count2, list2.data()), 0);
    EXPECT_EQ(count1, 1);
    EXPECT_EQ(list1[0], 1);
    EXPECT_EQ(count2, 1);
    EXPECT_EQ(list2[0], 1);
    // The first text ends after its first list, the second has a 7 left over after a second list
    // of one value, and in the third the count 3 uses up 1, 2 and 0, so no second list remains.
    for (const char* malformed : {"2,1,2", "2,1,2,1,0,7", "3,1,2,0"}) {
        ASSERT_TRUE(open.camera().setPropertyText(camsim::prop::LensZoomOperations, malformed));
        // Marked anew for each text, as a refused count query must not leave a partial count
        // behind.
        count1 = count2 = kUntouched;
        EXPECT_EQ(sdk.capProp(h, 0x2272, 4, &count1, none, &count2, none), -1) << malformed;
        EXPECT_EQ(count1, kUntouched) << malformed;
    }
}

}  // namespace
