#pragma once
// What the settings panels ask of the live-view hub beyond what the camera-operation controller asks
// (ControllerLiveView.h, which they use too). Without a hub made in the process each answers as a host without
// live view would: nothing done, a start that fails.
#include <cstdint>

namespace settingshub {

// The code into the hub's own OnNotify.
void NotifyHub(std::uint64_t code);
// The hub's start: 0 when live view runs.
long StartLiveView(long timeoutMs);
void SetForceEqualZoom(long value, long kind);
bool SetSinglePointAFForZoom();
// Whether the registered navigator shows the camera's zoom; false without one. Setting it without one does nothing.
bool NavigatorCameraZoomDisplay();
void SetNavigatorCameraZoomDisplay(bool on);
// The code into the switch-and-zoom panel registered with the hub, when there is one.
void NotifySwitchAndZoom(std::uint64_t code);

}  // namespace settingshub
