// The settings panels' view of a process without a live-view hub (see SettingsLiveView.h).
#include "SettingsLiveView.h"

namespace settingshub {

void NotifyHub(std::uint64_t) {}

long StartLiveView(long) { return -1; }

void SetForceEqualZoom(long, long) {}

bool SetSinglePointAFForZoom() { return false; }

bool NavigatorCameraZoomDisplay() { return false; }

void SetNavigatorCameraZoomDisplay(bool) {}

void NotifySwitchAndZoom(std::uint64_t) {}

}  // namespace settingshub
