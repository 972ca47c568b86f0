#pragma once
#include "Framework/Param/CParamForSetFunc.h"

// Sets an integer property: the transport receives the low 32 bits of the caller's value.
class CParamForSetInt : public CParamForSetFunc {
public:
    CParamForSetInt(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType), CParamForSetFunc(apiCode, hCamera, propCode, dataType)
    {
    }

    virtual void SetApiParam(long value) { m_lApiValue = value; }
    NsSDK::SDKErr SetFunc_BeforeSetParam() override;
    SET_DEVICE_PROP_DATA SetFunc_SendValue() override;

    // The device value of an API value through the table of this API code: unchanged without a table; false when
    // the table has no row for it.
    bool ConvertTODevPropValue(int* value, int index);

protected:
    long m_lApiValue = 0;
    std::uint64_t m_ullDevValue = 0;
};
