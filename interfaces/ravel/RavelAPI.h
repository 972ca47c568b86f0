#pragma once
// The bridge's plain exports, with C linkage. Every export but CreateIF takes the address of the host's handle
// variable and works on *handle; CreateIF takes the handle itself. Results are the RAVEL_ codes.
#include "ravel/CameraCondition.h"
#include "ravel/RavelExport.h"
#include "ravel/RavelTypes.h"
#include "sdk/RSDKCameraAPI.h"

extern "C" {

// Creates the session state (*handle is set as soon as it exists, also when Init then fails), binds the SDK,
// takes the single-instance lock and starts the session thread. 0, -1, -13 or -3.
RAVEL_EXPORT int Init(_RAVEL_INFO** handle, NotifyProc callback, void* context);
// Stops the session thread and frees everything; *handle becomes NULL. 0 (also for a NULL *handle) or -100.
RAVEL_EXPORT int Exit(_RAVEL_INFO** handle);
RAVEL_EXPORT int IsCameraConnect(_RAVEL_INFO** handle, bool* connected);
RAVEL_EXPORT int GetDeviceInfo(_RAVEL_INFO** handle, RSDK_DeviceInformation* out);
// The computer goes to sleep (true) or woke up (false).
RAVEL_EXPORT int ReceiveNotification(_RAVEL_INFO** handle, bool sleep);
// A new interface object of the kind (RAVEL_IF_*) on info, which may be NULL; *out is NULL for other kinds.
RAVEL_EXPORT int CreateIF(_RAVEL_INFO* info, long kind, void** out);
// Two calls per image: without a buffer it describes (or skips) the next image; with a buffer of *size bytes it
// transfers it and fills the names (buffers of at least 261 bytes, the date at least 20; any may be NULL but
// flag).
RAVEL_EXPORT int ReadImage(_RAVEL_INFO** handle, unsigned char* buffer, unsigned long* size, unsigned int* format,
                           unsigned long* sourceKind, char* fileName, char* originalName, char* folderName,
                           unsigned char* flag, char* dateTimeOriginal);
RAVEL_EXPORT int GetCameraCondition(_RAVEL_INFO** handle, _CAMERA_CONDITION* out, bool isoOnly);
RAVEL_EXPORT int Shoot(_RAVEL_INFO** handle);
RAVEL_EXPORT int GetLiveviewData(_RAVEL_INFO** handle);

// The host binds the exports by these types.
typedef int (*PFN_Init)(_RAVEL_INFO**, NotifyProc, void*);
typedef int (*PFN_Exit)(_RAVEL_INFO**);
typedef int (*PFN_IsCameraConnect)(_RAVEL_INFO**, bool*);
typedef int (*PFN_GetDeviceInfo)(_RAVEL_INFO**, RSDK_DeviceInformation*);
typedef int (*PFN_ReceiveNotification)(_RAVEL_INFO**, bool);
typedef int (*PFN_CreateIF)(_RAVEL_INFO*, long, void**);
typedef int (*PFN_ReadImage)(_RAVEL_INFO**, unsigned char*, unsigned long*, unsigned int*, unsigned long*, char*, char*,
                             char*, unsigned char*, char*);
typedef int (*PFN_GetCameraCondition)(_RAVEL_INFO**, _CAMERA_CONDITION*, bool);
typedef int (*PFN_Shoot)(_RAVEL_INFO**);
typedef int (*PFN_GetLiveviewData)(_RAVEL_INFO**);
typedef void (*PFN_SetModulePath)(const char*);
}
