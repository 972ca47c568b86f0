#pragma once
#include "Framework/Param/CParamForGetFunc.h"

// Reads an integer property into the caller's long, sign-extended from the 32-bit word the transport fills.
class CParamForGetInt : public CParamForGetFunc {
public:
    CParamForGetInt(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType), CParamForGetFunc(apiCode, hCamera, propCode, dataType)
    {
    }

    virtual void GetApiParam(long* out) { m_plOut = out; }
    NsSDK::SDKErr GetFunc_BeforeGetParam() override;
    NsSDK::SDKErr GetFunc_AfterGetParam() override;
    GET_DEVICE_PROP_DATA GetFunc_ReceiveValue() override;
    unsigned int GetFunc_ReceiveSize() override { return 0; }

    // The API value of a device value through the table of this API code: unchanged without a table; false when
    // the table has no row for it.
    bool ConvertTOAPIValue(long* value, int index);

protected:
    long* m_plOut = nullptr;
    std::int32_t m_iReceive = 0;
    std::int32_t* m_piReceive = nullptr;
};
