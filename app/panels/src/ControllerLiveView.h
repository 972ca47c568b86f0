#pragma once
// What the camera-operation controller asks of the live-view hub. Without a hub in the process each answers as a
// host without live view would: live view off, zoom 100, nothing done.
#include <cstdint>

class KVTBase;
struct LiveViewBackupState;

namespace controllerhub {

bool IsLiveViewRunning();
// The hub's zoom in percent (100 = not zoomed).
int Zoom();
long StopLiveView(bool notify, long ignored, bool lockPolling, long timeoutMs, long function);
void SetZoom(int zoom, bool notify, bool notifySelf, bool lockPolling, long function);
long ApplyZoom(int zoom, bool notify, bool takeCameraArea, long function);
void UpdateNavigator();
void BackupLiveViewState(LiveViewBackupState* state, long function);
void RestoreLiveViewState(LiveViewBackupState* state, long function);
void StartOperationAreaMode();
void EndOperationAreaMode(bool stopLiveView);
bool IsOperationAreaMode();
// The AF-area panel registered with the hub, or null.
KVTBase* AFAreaPanel();
// The controller offers the hub its role (LiveViewCameraControllerRole) and withdraws it when it goes.
void RegisterController(KVTBase* controller);
void WithdrawController(KVTBase* controller);

}  // namespace controllerhub
