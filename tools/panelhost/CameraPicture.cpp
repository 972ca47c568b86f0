#include "CameraPicture.h"

#include <chrono>
#include <thread>

#include "panels/liveview/KVTCtrlLiveview.h"
#include "session/CKVCamera.h"

namespace {

// Long enough for the session's next reading of the camera under load; the wait ends as soon as it has one.
constexpr auto kPictureWait = std::chrono::seconds(10);
constexpr auto kPictureLook = std::chrono::milliseconds(20);
constexpr float kSomeViewWidth = 640, kSomeViewHeight = 480;

// Until done() holds or the wait is over; whether it held.
template <class Done>
bool WaitAWhile(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPictureWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPictureLook);
    }
    return true;
}

}  // namespace

bool WaitForCameraPicture(KVTCtrlLiveview& hub)
{
    // Where the picture lies in a frame-sized view: answered once the session has read the image size and the
    // live-view size, the selectors of the model's frame and belts.
    return WaitAWhile([&] {
        float x = 0, y = 0, w = 0, h = 0;
        return hub.GetImageDisplayRect(&x, &y, &w, &h, kSomeViewWidth, kSomeViewHeight);
    });
}

void WaitForSessionToReadZoom(CKVCamera& session)
{
    if (!session.IsLiveviewSeamlessSupport())
        return;
    WaitAWhile([&] {
        DevicePropValueMap props;
        props["ThroughImageZoom"].SetEmptyAlloc();
        session.GetDeviceProps(props, true);
        const DevicePropValue& read = props["ThroughImageZoom"];
        return read.m_lResult != 0 || read.Kind() != kPropKindLong || read.GetLong() == session.m_throughImageZoom;
    });
}
