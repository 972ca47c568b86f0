#pragma once
#include "Framework/Param/CParam.h"

// The capabilities role: the enumeration or range of values that the camera allows for one property.
class CParamForGetCapsFunc : public virtual CParam {
public:
    CParamForGetCapsFunc(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType)
    {
    }

    virtual NsSDK::SDKErr GetCapsFunc_BeforeGetParam() = 0;
    virtual GET_DEVICE_PROP_DATA GetCapsFunc_ReceiveBuffer() = 0;
    virtual unsigned int* GetCapsFunc_ReceiveSize() = 0;
    virtual NsSDK::SDKErr GetCapsFunc();
    virtual int GetCapsFunc_ReturnValue(NsSDK::SDKErr e) { return SdkApiReturnValue(e); }

    KTL_PTP_PROP_FORM_FLAG GetFormFlag() const { return m_eFormFlag; }
    std::int32_t GetStep() const { return m_iStep; }

    // The smallest and largest of count values; false for no values.
    bool QueryMinMaxValue(int count, const int* values, int* min, int* max);

protected:
    KTL_PTP_PROP_FORM_FLAG m_eFormFlag = static_cast<KTL_PTP_PROP_FORM_FLAG>(0);
    std::int32_t m_iStep = 0;
};
