#pragma once
#include "Framework/Param/CParam.h"

// The set role: check and prepare, then send one value to the camera.
class CParamForSetFunc : public virtual CParam {
public:
    CParamForSetFunc(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType)
    {
    }

    virtual NsSDK::SDKErr SetFunc_BeforeSetParam() = 0;
    virtual SET_DEVICE_PROP_DATA SetFunc_SendValue() = 0;
    virtual NsSDK::SDKErr SetParamFunc();
    virtual int SetFunc_ReturnValue(NsSDK::SDKErr e) { return SdkApiReturnValue(e); }

    // "%d:%d:%d"; with out NULL *size receives the length, else at most *size characters are copied.
    bool ConvertRGBGainToStr(int r, int g, int b, unsigned int* size, char* out);
};
