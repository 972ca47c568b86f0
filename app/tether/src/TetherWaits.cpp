/*
 * Works out how long the service's loops wait between rounds, from the connection, the live-view
 * state and the configured intervals. Built-in values depend on whether the interface is a network
 * one; on Wi-Fi a configured interval of 0 or more replaces them, and a negative one means not
 * set. The functions keep no state, so equal inputs give equal waits.
 */
#include "tether/TetherWaits.h"

namespace {

constexpr long kUsbReadImageInterval = 50;
// Network row of the read-image table by column: live view off, size 1, size 2, size 3.
constexpr long kNetworkReadImageIntervals[4] = {100, 100, 100, 70};
constexpr long kUsbCameraEventInterval = 250;
constexpr long kNetworkCameraEventInterval = 500;
constexpr std::int64_t kDefaultMinimumPollGap = 1000;

bool isQM1(const TetherDeviceFacts& device) { return device.modelName.compare(0, 4, "Q-M1") == 0; }

bool isTableSize(std::int64_t size) { return size >= 1 && size <= 3; }

}  // namespace

// compare clamps to the text's length, so an empty or one-letter text is simply no match.
bool IsNetworkInterface(const std::string& interfaceText)
{
    return interfaceText.compare(0, 2, "IP") == 0 || interfaceText.compare(0, 2, "ET") == 0;
}

long ReadImageInterval(const TetherDeviceFacts& device, bool liveViewRunning, const LiveViewSizeEntry& size)
{
    if (!device.readable || !IsNetworkInterface(device.interfaceText))
        return kUsbReadImageInterval;
    if (!liveViewRunning)
        return kNetworkReadImageIntervals[0];
    // The range check keeps the table index valid. Size 3 gives 70; an unread size, a value such
    // as 7, or a Q-M1 model uses column 2, which gives 100.
    const bool ownColumn = !isQM1(device) && size.result == 0 && isTableSize(size.value);
    return kNetworkReadImageIntervals[ownColumn ? size.value : 2];
}

std::int64_t GetCurrentLiveviewSize(const TetherDeviceFacts& device, const LiveViewSizeEntry& size)
{
    if (!device.readable || isQM1(device) || size.result != 0)
        return 2;
    // May lie outside 1 to 3; ReadImageWait then finds no configured setting and keeps the table's
    // wait.
    return size.value;
}

long ReadImageWait(const TetherDeviceFacts& device, bool wifi, bool liveViewRunning, const LiveViewSizeEntry& size,
                   const TetherIntervals& intervals, std::int64_t passMilliseconds)
{
    std::int64_t wait = ReadImageInterval(device, liveViewRunning, size);
    if (wifi && liveViewRunning) {
        const std::int64_t current = GetCurrentLiveviewSize(device, size);
        const std::int64_t setting = current == 1   ? intervals.wifiReadImageForLiveviewL
                                     : current == 2 ? intervals.wifiReadImageForLiveviewM
                                     : current == 3 ? intervals.wifiReadImageForLiveviewS
                                                    : -1;
        if (setting >= 0)
            wait = setting;
    }
    if (wifi && !liveViewRunning) {
        if (intervals.wifiReadImageForPreview >= 0)
            wait = intervals.wifiReadImageForPreview;
        return static_cast<long>(wait);  // waited in full
    }
    // The time the pass already took counts towards the wait: 70 with a pass of 30 leaves 40, and
    // a pass of 90 leaves 0.
    wait -= passMilliseconds;
    return static_cast<long>(wait < 0 ? 0 : wait);
}

long CameraEventWait(const TetherDeviceFacts& device, bool wifi, const TetherIntervals& intervals)
{
    long wait = device.readable && IsNetworkInterface(device.interfaceText) ? kNetworkCameraEventInterval
                                                                            : kUsbCameraEventInterval;
    if (wifi && intervals.wifiCameraEvent >= 0)
        wait = static_cast<long>(intervals.wifiCameraEvent);
    return wait;
}

// 0 is a valid setting and means no gap; only a negative value selects the default of 1000.
std::int64_t MinimumPollGap(const TetherIntervals& intervals)
{
    return intervals.newImagesForGetLiveviewData < 0 ? kDefaultMinimumPollGap : intervals.newImagesForGetLiveviewData;
}
