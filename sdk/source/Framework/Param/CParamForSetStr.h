#pragma once
#include "Framework/Param/CParamForSetFunc.h"

// Sets a string property from the caller's text (owned by the caller).
class CParamForSetStr : public CParamForSetFunc {
public:
    CParamForSetStr(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType), CParamForSetFunc(apiCode, hCamera, propCode, dataType)
    {
    }

    virtual void SetApiParam(char* text) { m_pString = text; }
    NsSDK::SDKErr SetFunc_BeforeSetParam() override;
    SET_DEVICE_PROP_DATA SetFunc_SendValue() override { return KTLSetDataText(m_pString); }

protected:
    char* m_pString = nullptr;
};
