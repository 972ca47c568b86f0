#pragma once
#include "Framework/Param/CParamForGetFunc.h"

// Reads a string property into the caller's buffer; the transport writes at most the buffer's size.
class CParamForGetStr : public CParamForGetFunc {
public:
    CParamForGetStr(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType), CParamForGetFunc(apiCode, hCamera, propCode, dataType)
    {
    }

    virtual void GetApiParam(char* buffer, int size)
    {
        m_pBuffer = buffer;
        m_iSize = size;
    }
    NsSDK::SDKErr GetFunc_BeforeGetParam() override;
    GET_DEVICE_PROP_DATA GetFunc_ReceiveValue() override { return KTLGetData(m_pBuffer); }
    unsigned int GetFunc_ReceiveSize() override { return static_cast<unsigned int>(m_iSize); }

protected:
    char* m_pBuffer = nullptr;
    int m_iSize = 0;
};
