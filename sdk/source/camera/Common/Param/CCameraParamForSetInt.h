#pragma once
#include "Framework/Param/CParamForSetInt.h"

// An integer set of a camera setting: after the camera took the value, a recorded change of the property shows
// the value just written.
class CCameraParamForSetInt : public CParamForSetInt {
public:
    CCameraParamForSetInt(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType), CParamForSetInt(apiCode, hCamera, propCode, dataType)
    {
    }
    NsSDK::SDKErr SetParamFunc() override;
};
