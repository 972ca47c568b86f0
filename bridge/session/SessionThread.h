#pragma once
// The session thread, the bridge's only owner of the camera connection, and the connection routines it shares
// with the exports and the interface objects.
#include "core/RavelInfo.h"

// The thread function that Init starts with the session state; 0.
unsigned long ThreadSession(void* info);

// Opens one of count detected cameras; 0 when one is open (hCamera and lOpenExCameraMode set), else non-zero
// with *errorNumber set (0x1015 for a camera whose USB mode does not allow tethering).
long cameraOpen(_RAVEL_INFO* info, long count, long connectType, const char* address, long* errorNumber);
// The full close: clears the open state under cs_boOpen, then disconnectCamera.
void cameraClose(_RAVEL_INFO* info);
// Clears the camera name, tells the host (event 7) and closes the SDK handle.
void disconnectCamera(_RAVEL_INFO* info);
// Clears the open state (boOpen, the camera mode, the connection status, the network flag) and the
// per-connection option flags; the caller holds cs_boOpen.
void clearOpenState(_RAVEL_INFO* info);
// Clears the per-connection option flags; 0.
long clearSetting(_RAVEL_INFO* info);
// Brings the camera's media-record setting in line with the card flags; false only when the failure means that
// the camera is lost (also for a NULL info).
bool SetMediaRecord(_RAVEL_INFO* info, bool cardJPEG, bool cardRAW);
// The lost-camera rule for an SDK error number.
bool IsDisconnectWithErrorCode(_RAVEL_INFO* info, long errorNumber, bool retried);
// Reads the camera's "Copyright" and "UserComment" texts into the state; writes them to the camera.
long GetImageInfomation(_RAVEL_INFO* info);
long SetImageInfomation(_RAVEL_INFO* info, const char* copyright1, const char* copyright2, const char* userComment);

// Sends an event to the host when a callback was given to Init.
void notifyHost(_RAVEL_INFO* info, long event);
void notifyHost(_RAVEL_INFO* info, RSDK_HANDLE camera, long event);

// An SDK error number as a bridge result: 0 gives 0, 0x1006 gives -100, anything else -5.
long convRAVELERR(long errorNumber);
