/*
 * Passes the camera-operation controller's requests on to the live-view hub. Each function asks
 * for the current hub anew and keeps no pointer between calls, so a hub that appears or goes is
 * noticed at the next request. Without one the answers match those of
 * ControllerLiveViewAbsent.cpp, so callers need no hub check of their own. Registration and
 * withdrawal form a pair around the controller's life, and the hub holds one controller at a time.
 */
#include "ControllerLiveView.h"

#include "panels/KVTCtrlLiveview.h"

namespace controllerhub {

bool IsLiveViewRunning()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub && hub->IsLiveViewRunning();
}

int Zoom()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub ? hub->GetZoom() : 100;
}

long StopLiveView(bool notify, long ignored, bool lockPolling, long timeoutMs, long function)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub ? hub->StopLiveView(notify, ignored, lockPolling, timeoutMs, function) : 0;
}

void SetZoom(int zoom, bool notify, bool notifySelf, bool lockPolling, long function)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->SetZoom(zoom, notify, notifySelf, lockPolling, function);
}

long ApplyZoom(int zoom, bool notify, bool takeCameraArea, long function)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub ? hub->ApplyZoom(zoom, notify, takeCameraArea, function) : 0;
}

void UpdateNavigator()
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->UpdateNavigator();
}

void BackupLiveViewState(LiveViewBackupState* state, long function)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->BackupLiveViewState(state, function);
}

void RestoreLiveViewState(LiveViewBackupState* state, long function)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->RestoreLiveViewState(state, function);
}

void StartOperationAreaMode()
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->StartOperationAreaMode();
}

void EndOperationAreaMode(bool stopLiveView)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->EndOperationAreaMode(stopLiveView);
}

bool IsOperationAreaMode()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub && hub->IsOperationAreaMode();
}

KVTBase* AFAreaPanel()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub ? hub->GetAFAreaPanel() : nullptr;
}

void RegisterController(KVTBase* controller)
{
    // The offer reaches only a hub that exists now; nothing here remembers the controller for a
    // hub made later.
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->SetCameraControllerPanel(controller);
}

void WithdrawController(KVTBase* controller)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // The hub is cleared only while it still holds this very controller. If A was replaced by B,
    // the late withdrawal of A leaves B registered.
    if (hub && hub->GetCameraControllerPanel() == controller)
        hub->SetCameraControllerPanel(nullptr);
}

}  // namespace controllerhub
