// The waits of the image-reading and camera-event threads as tables.
#include "tether/TetherWaits.h"

#include <gtest/gtest.h>

namespace {

const TetherDeviceFacts kUsb{true, "USB", "Q-X5"};
const TetherDeviceFacts kEther{true, "ETHER", "Q-X5"};
const TetherDeviceFacts kIp{true, "IP", "Q-X5"};
const TetherDeviceFacts kQM1Ip{true, "IP", "Q-M1 Mark II"};
// The false flag marks a record that could not be read, and its "IP" then counts for nothing: the
// tests below expect the USB figures, 50 and 250, and live view size 2.
const TetherDeviceFacts kUnreadable{false, "IP", "Q-X5"};

// A nonzero result means the entry was not read, so its value is ignored and size 2 is used
// instead.
LiveViewSizeEntry size(std::int64_t value, std::int64_t result = 0) { return {value, result}; }

TEST(ReadImageWait, Table)
{
    TetherIntervals unset;
    // The M setting stays unset on purpose: size 2, and the Q-M1 at size 1, must then give the
    // table's 100, not L's 40 or S's 20.
    TetherIntervals wifi;
    wifi.wifiReadImageForPreview = 300;
    wifi.wifiReadImageForLiveviewL = 40;
    wifi.wifiReadImageForLiveviewS = 20;
    struct Case {
        const char* what;
        TetherDeviceFacts device;
        bool wifi, liveView;
        LiveViewSizeEntry size;
        TetherIntervals intervals;
        // Time the pass has already used. It comes off the interval where a row says so (50 - 12 =
        // 38), and the wait stops at zero (50 - 500 gives 0). The two Wi-Fi rows without live view
        // keep the interval whole: 300 after a pass of 250.
        std::int64_t pass;
        long wait;
    } cases[] = {
        {"usb less the pass", kUsb, false, false, size(0), unset, 12, 38},
        {"usb with live view", kUsb, false, true, size(3), unset, 0, 50},
        {"ether live view off in full", kEther, true, false, size(0), unset, 30, 100},
        {"ether live view size 3 less the pass", kEther, false, true, size(3), unset, 30, 40},
        {"ip live view size 1", kIp, false, true, size(1), unset, 0, 100},
        {"size entry not read: size-2 column", kIp, false, true, size(3, -1), unset, 0, 100},
        {"size outside the table: size-2 column", kIp, false, true, size(7), unset, 0, 100},
        {"Q-M1 always size-2 column", kQM1Ip, false, true, size(3), unset, 0, 100},
        {"unreadable record", kUnreadable, false, true, size(3), unset, 0, 50},
        {"wifi preview setting in full", kIp, true, false, size(0), wifi, 250, 300},
        {"wifi live view L setting less the pass", kIp, true, true, size(1), wifi, 15, 25},
        {"wifi live view S setting", kIp, true, true, size(3), wifi, 0, 20},
        {"wifi live view M unset: table", kIp, true, true, size(2), wifi, 0, 100},
        {"wifi live view Q-M1 uses M", kQM1Ip, true, true, size(1), wifi, 0, 100},
        {"pass longer than the interval", kUsb, false, false, size(0), unset, 500, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadImageWait(c.device, c.wifi, c.liveView, c.size, c.intervals, c.pass), c.wait) << c.what;
}

TEST(ReadImageWait, CurrentLiveviewSize)
{
    EXPECT_EQ(GetCurrentLiveviewSize(kIp, size(3)), 3);
    EXPECT_EQ(GetCurrentLiveviewSize(kIp, size(3, 1)), 2);
    // The model overrides an entry that was read correctly: size 1 still becomes 2.
    EXPECT_EQ(GetCurrentLiveviewSize(kQM1Ip, size(1)), 2);
    EXPECT_EQ(GetCurrentLiveviewSize(kUnreadable, size(1)), 2);
}

TEST(CameraEventWait, Table)
{
    TetherIntervals unset, set;
    set.wifiCameraEvent = 900;
    EXPECT_EQ(CameraEventWait(kUsb, false, unset), 250);
    EXPECT_EQ(CameraEventWait(kIp, false, unset), 500);
    EXPECT_EQ(CameraEventWait(kEther, true, unset), 500);
    // With the Wi-Fi flag on, the setting replaces the network default of 500.
    EXPECT_EQ(CameraEventWait(kEther, true, set), 900);
    EXPECT_EQ(CameraEventWait(kEther, false, set), 500);  // the setting is for Wi-Fi only
    EXPECT_EQ(CameraEventWait(kUnreadable, false, unset), 250);
}

TEST(MinimumPollGap, DefaultsToOneSecond)
{
    TetherIntervals intervals;
    EXPECT_EQ(MinimumPollGap(intervals), 1000);
    // A value below the default is taken as it is, so 1000 is a fallback and not a lower limit.
    intervals.newImagesForGetLiveviewData = 250;
    EXPECT_EQ(MinimumPollGap(intervals), 250);
}

}  // namespace
