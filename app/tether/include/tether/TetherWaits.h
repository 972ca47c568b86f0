#pragma once
// The waits of the tether service's two threads, worked out from the connected camera and the settings.
#include <cstdint>
#include <string>

// What the waits read of the device record; readable false when the record could not be read.
struct TetherDeviceFacts {
    bool readable = false;
    std::string interfaceText;  // "USB", "IP" or "ETHER"
    std::string modelName;
};

// The live-view image-size entry of the last camera condition (value and its result code).
struct LiveViewSizeEntry {
    std::int64_t value = 0;
    std::int64_t result = -1;
};

// The interval settings as the camera session copied them at start; -1 where the settings leave them unset.
struct TetherIntervals {
    std::int64_t wifiCameraEvent = -1;
    std::int64_t wifiReadImageForPreview = -1;
    std::int64_t wifiReadImageForLiveviewL = -1;
    std::int64_t wifiReadImageForLiveviewM = -1;
    std::int64_t wifiReadImageForLiveviewS = -1;
    std::int64_t newImagesForGetLiveviewData = -1;
};

// The interface text marks a network connection ("IP", "ET...").
bool IsNetworkInterface(const std::string& interfaceText);

// The image-reading thread's table value in milliseconds for the connection and the live-view state.
long ReadImageInterval(const TetherDeviceFacts& device, bool liveViewRunning, const LiveViewSizeEntry& size);
// The live-view size the waits go by: the condition's entry, or 2 when it cannot be trusted.
std::int64_t GetCurrentLiveviewSize(const TetherDeviceFacts& device, const LiveViewSizeEntry& size);

// The image-reading thread's wait after a pass that took passMilliseconds.
long ReadImageWait(const TetherDeviceFacts& device, bool wifi, bool liveViewRunning, const LiveViewSizeEntry& size,
                   const TetherIntervals& intervals, std::int64_t passMilliseconds);
// The camera-event thread's wait between passes.
long CameraEventWait(const TetherDeviceFacts& device, bool wifi, const TetherIntervals& intervals);
// While live-view frames are fetched over Wi-Fi, polls for new images run at most once per this gap.
std::int64_t MinimumPollGap(const TetherIntervals& intervals);
