/*
 * Carries the settings panels' requests to the live-view hub, or through it to the navigator and
 * the switch-and-zoom panel registered there. Hub and panel are looked up on every call and either
 * may be absent; commands then do nothing and questions answer false.
 */
#include "SettingsLiveView.h"

#include "panels/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/KVTCtrlLiveview.h"
#include "panels/KVTCtrlLiveviewNav.h"

namespace settingshub {

void NotifyHub(std::uint64_t code)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->OnNotify(code, 0);
}

long StartLiveView(long timeoutMs)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // Without a hub the start must not answer 0, which would tell the caller that live view runs.
    return hub ? hub->StartLiveView(timeoutMs) : -1;
}

void SetForceEqualZoom(long value, long kind)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->SetForceEqualZoom(value, kind);
}

bool SetSinglePointAFForZoom()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub && hub->SetSinglePointAFForZoom();
}

bool NavigatorCameraZoomDisplay()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // Two steps can fail here, no hub or no navigator, and both end in the same null.
    KVTCtrlLiveviewNav* nav = hub ? hub->GetLiveviewNavPanel() : nullptr;
    return nav && nav->GetCameraZoomDisplay();
}

void SetNavigatorCameraZoomDisplay(bool on)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (KVTCtrlLiveviewNav* nav = hub ? hub->GetLiveviewNavPanel() : nullptr)
        nav->SetCameraZoomDisplay(on);
}

void NotifySwitchAndZoom(std::uint64_t code)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (KVTCtrlLiveViewSwitchAndZoom* panel = hub ? hub->GetSwitchAndZoomPanel() : nullptr)
        panel->OnNotify(code, 0);
}

}  // namespace settingshub
