#pragma once
// The refresh of an open camera's image queue from the camera's changed-property list: every new-object entry in
// the list queues the camera's new objects and tells the shooting waiter; the other entries go to the handle's
// changed-property list. The image commands and the buffer capacity share it.
#include "Framework/Common/SDKErr.h"
#include "sdk/RSDKTypes.h"

class CCameraObjectListRefresh {
public:
    static constexpr unsigned short OP_GET_DEVICE_PROP_VALUE = 0x1015;
    static constexpr unsigned short EVENT_OBJECT_ADDED = 0xC006;

    static NsSDK::SDKErr Run(RSDK_HANDLE hCamera);
};
