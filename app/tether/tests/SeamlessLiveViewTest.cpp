// What the condition round puts right on a camera that keeps live view running: read from the block by its fields,
// never from a neighbour (the lens zoom entries follow the zoom and MF-assist entries).
#include "tether/SeamlessLiveView.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the block's entries, the arguments of CorrectionsFor, and the three
// corrections expected. Each ConditionPair is written as value, then result, so {2, -1} is a 2
// whose read failed and {2, 0} is a valid 2.
struct Case {
    const char* what;
    ConditionPair zoom, mfAssist, lensZoomCapability, lensZoomPos, liveViewSize;
    bool liveView = true, forceEqualZoom = true, retrySize = false;
    bool resetZoom, standardMFAssist, checkLiveViewSize;
};

// The lens zoom entries hold values that would trigger a correction if they were taken for the
// zoom or MF-assist entries. In the second row lensZoomPos is 5 while both real entries are 1, so
// nothing may be corrected.
TEST(SeamlessLiveView, CorrectionsFollowTheirOwnEntries)
{
    // A result other than 0 marks an entry as not read, whatever its value.
    constexpr ConditionPair unread{-1, -1};
    const Case cases[] = {
        {"a lens without power zoom leaves an unzoomed view alone",
         {1, 0},
         {1, 0},
         {0, 0},
         {0, 0},
         {2, 0},
         true,
         true,
         false,
         false,
         false,
         false},
        {"a lens zoom position is no MF assist",
         {1, 0},
         {1, 0},
         {1, 0},
         {5, 0},
         {2, 0},
         true,
         true,
         false,
         false,
         false,
         false},
        {"a zoomed view is reset while zooms stay equal",
         {2, 0},
         {1, 0},
         {1, 0},
         {1, 0},
         {2, 0},
         true,
         true,
         false,
         true,
         false,
         false},
        {"not without equal zooms", {2, 0}, {1, 0}, {0, 0}, {0, 0}, {2, 0}, true, false, false, false, false, false},
        {"not when the zoom was not read",
         {2, -1},
         {1, 0},
         {0, 0},
         {0, 0},
         {2, 0},
         true,
         true,
         false,
         false,
         false,
         false},
        {"not while live view is off", {2, 0}, {2, 0}, {0, 0}, {0, 0}, {2, 0}, false, true, false, false, false, false},
        {"MF assist back to standard", {1, 0}, {2, 0}, {1, 0}, {1, 0}, {2, 0}, true, true, false, false, true, false},
        {"another live-view size", {1, 0}, {1, 0}, unread, unread, {3, 0}, true, true, false, false, false, true},
        {"a size not read is left", {1, 0}, {1, 0}, unread, unread, {3, -1}, true, true, false, false, false, false},
        {"a retry asks again", {1, 0}, {1, 0}, unread, unread, {2, 0}, false, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        CameraConditionBlock block{};
        block.throughImageZoom = c.zoom;
        block.mfAssistMode = c.mfAssist;
        block.lensZoomPosCapability = c.lensZoomCapability;
        block.lensZoomPos = c.lensZoomPos;
        block.liveViewImageSize = c.liveViewSize;
        // The wanted live-view size is 2 throughout. A size of 3 that was read therefore asks for
        // a check, and a matching 2 does not. The retry row has live view off and a matching size
        // and still expects the check, because retrySize bypasses the comparison and the size does
        // not depend on live view running.
        const SeamlessLiveViewCorrections fix = CorrectionsFor(block, c.liveView, c.forceEqualZoom, 2, c.retrySize);
        EXPECT_EQ(fix.resetZoom, c.resetZoom) << c.what;
        EXPECT_EQ(fix.standardMFAssist, c.standardMFAssist) << c.what;
        EXPECT_EQ(fix.checkLiveViewSize, c.checkLiveViewSize) << c.what;
    }
}

// A wanted size of 0 has to win even over a retry. The wanted size of 3 is the counterpart: it
// differs from the 2 in the block, so it is checked with and without a retry.
TEST(SeamlessLiveView, NoChosenLiveViewSizeIsNeverApplied)
{
    CameraConditionBlock block{};
    block.liveViewImageSize = {2, 0};
    for (const bool retry : {false, true}) {
        EXPECT_FALSE(CorrectionsFor(block, true, false, 0, retry).checkLiveViewSize) << retry;
        EXPECT_TRUE(CorrectionsFor(block, true, false, 3, retry).checkLiveViewSize) << retry;
    }
}

}  // namespace
