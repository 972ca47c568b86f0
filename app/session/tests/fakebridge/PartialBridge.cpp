// A bridge bundle that lacks its GetLiveviewData export: the session must refuse it and not keep it loaded.
#include "ravel/RavelAPI.h"

extern "C" {
RAVEL_EXPORT void SetModulePath(const char*) {}
RAVEL_EXPORT int ReceiveNotification(_RAVEL_INFO**, bool) { return -1; }
RAVEL_EXPORT int Init(_RAVEL_INFO**, NotifyProc, void*) { return -1; }
RAVEL_EXPORT int Exit(_RAVEL_INFO**) { return 0; }
RAVEL_EXPORT int ReadImage(_RAVEL_INFO**, unsigned char*, unsigned long*, unsigned int*, unsigned long*, char*, char*,
                           char*, unsigned char*, char*)
{
    return -1;
}
RAVEL_EXPORT int GetCameraCondition(_RAVEL_INFO**, _CAMERA_CONDITION*, bool) { return -1; }
RAVEL_EXPORT int Shoot(_RAVEL_INFO**) { return -1; }
RAVEL_EXPORT int IsCameraConnect(_RAVEL_INFO**, bool*) { return -1; }
RAVEL_EXPORT int GetDeviceInfo(_RAVEL_INFO**, RSDK_DeviceInformation*) { return -1; }
RAVEL_EXPORT int CreateIF(_RAVEL_INFO*, long, void** out)
{
    if (out)
        *out = nullptr;
    return -1;
}
}
