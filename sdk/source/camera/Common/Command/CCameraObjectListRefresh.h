#pragma once
// The refresh of an open camera's image queue from the camera's changed-property list: every new-object entry in
// the list queues the camera's new objects and tells the shooting waiter; the other entries go to the handle's
// changed-property list. While the handle data is marked as possibly holding unlisted objects, the camera's
// objects are listed even without that entry. The image commands and the buffer capacity share it.
#include "Framework/Common/SDKErr.h"
#include "sdk/RSDKTypes.h"

class CCameraHandleData;

class CCameraObjectListRefresh {
public:
    static constexpr unsigned short OP_GET_DEVICE_PROP_VALUE = 0x1015;
    static constexpr unsigned short EVENT_OBJECT_ADDED = 0xC006;

    static NsSDK::SDKErr Run(RSDK_HANDLE hCamera);

private:
    // Queues the camera's new objects and tells the shooting waiter.
    static NsSDK::SDKErr ListObjects(CCameraHandleData& data, RSDK_HANDLE hCamera);
};
