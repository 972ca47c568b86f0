#pragma once
#include "Framework/Param/CParamForSetFunc.h"

// The set role of the camera-specific parameter classes, with the same follow-up as CCameraParamForSetInt.
class CCameraParamForSetFunc : public CParamForSetFunc {
public:
    CCameraParamForSetFunc(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType), CParamForSetFunc(apiCode, hCamera, propCode, dataType)
    {
    }
    NsSDK::SDKErr SetParamFunc() override;

    // The set of a camera setting followed by the change-list update, for both camera set classes.
    static NsSDK::SDKErr SetAndRecord(CParamForSetFunc& param);
};
