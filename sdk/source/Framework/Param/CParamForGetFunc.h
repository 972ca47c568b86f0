#pragma once
#include "Framework/Param/CParam.h"

// The get role: check and prepare, receive one value from the camera, convert it.
class CParamForGetFunc : public virtual CParam {
public:
    CParamForGetFunc(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType)
    {
    }

    virtual NsSDK::SDKErr GetFunc_BeforeGetParam() = 0;
    virtual NsSDK::SDKErr GetFunc_AfterGetParam() { return NsSDK::SDKErr_OK; }
    virtual GET_DEVICE_PROP_DATA GetFunc_ReceiveValue() = 0;
    virtual unsigned int GetFunc_ReceiveSize() = 0;
    virtual NsSDK::SDKErr GetParamFunc();
    virtual int GetFunc_ReturnValue(NsSDK::SDKErr e) { return SdkApiReturnValue(e); }

    // The PTP DateTime form YYYYMMDDThhmmss (exactly 15 characters).
    bool ConvertDateTimeStrToInt(const char* text, int* year, int* month, int* day, int* hour, int* minute,
                                 int* second);
};
