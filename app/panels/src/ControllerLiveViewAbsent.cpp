// The controller's view of a process without a live-view hub (see ControllerLiveView.h).
#include "ControllerLiveView.h"

namespace controllerhub {

bool IsLiveViewRunning() { return false; }

int Zoom() { return 100; }

long StopLiveView(bool, long, bool, long, long) { return 0; }

void SetZoom(int, bool, bool, bool, long) {}

long ApplyZoom(int, bool, bool, long) { return 0; }

void UpdateNavigator() {}

void BackupLiveViewState(LiveViewBackupState*, long) {}

void RestoreLiveViewState(LiveViewBackupState*, long) {}

void StartOperationAreaMode() {}

void EndOperationAreaMode(bool) {}

bool IsOperationAreaMode() { return false; }

KVTBase* AFAreaPanel() { return nullptr; }

void RegisterController(KVTBase*) {}

void WithdrawController(KVTBase*) {}

}  // namespace controllerhub
