#pragma once
// The panel behind the live-view on/off button, the zoom slider and buttons, the rotation button and the three
// live-view switches. It keeps one setting, whether the user has live view on ("stsLiveView"), and otherwise drives
// the live-view hub; starting and stopping live view and its zoom are bracketed by the busy codes 105 and 106 raised
// through the camera session. It registers with the hub when made; the hub holds a reference on it.
#include <cstdint>

#include "panels/framework/KVTController.h"

class PANELS_API KVTCtrlLiveViewSwitchAndZoom : public KVTController {
public:
    KVTCtrlLiveViewSwitchAndZoom();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    void Disable() override;
    void RegisterSettings() override;

    // 8206 and 8208 through the camera session, to every listener.
    void RequestA();
    void RequestB();
    // The hub's result; the setting follows a successful start, a stop, or a failed stop without a camera.
    long StartLiveView();
    long StopLiveView();
    bool IsNavigatorZoomDisplay();
    void SetZoom(int zoom);
    // Nothing while the focus area cannot be changed.
    void SetZoomIfAllowed(int zoom);
    int GetZoom();
    long GetZoomStepCount();
    int GetZoomValueByIndex(long index);
    int GetZoomSliderIndex();
    void Rotate();
    std::uint64_t GetCapturedImageRotation();
    void SetImageRotationMode(bool liveViewShown);
    void SetSwitch1(bool on);
    void SetSwitch2(bool on);
    void SetSwitch3(bool on);
    bool IsLiveViewOn() const { return m_bLiveViewOn != 0; }

protected:
    ~KVTCtrlLiveViewSwitchAndZoom() override;

private:
    std::uint8_t m_bLiveViewOn = 0;
};
