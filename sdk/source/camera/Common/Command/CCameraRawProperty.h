#pragma once
// A vendor property carried as plain bytes (a layout of its own rather than a typed value): read with
// GetDevicePropValue and written with SetDevicePropValue as raw transactions on the camera's session.
#include "Framework/Common/KTLInterface.h"
#include "Framework/Common/SDKErr.h"

class CPTPCommand;

class CCameraRawProperty {
public:
    // *size: the bytes of data on entry (to send, or room to receive); the bytes received on return.
    static NsSDK::SDKErr Get(CPTPCommand& ptp, const void* session, unsigned short property, unsigned char* data,
                             int* size, unsigned int timeout);
    static NsSDK::SDKErr Set(CPTPCommand& ptp, const void* session, unsigned short property, unsigned char* data,
                             int size, unsigned int timeout);
};
