#pragma once
// The camera's device name (vendor string property 0xD20B): written with a length limit, read into a field of
// the device-information record.
#include "Framework/Param/CParamForGetFunc.h"
#include "Framework/Param/CParamForSetFunc.h"

class CCameraParamCustomMemory : public CParamForSetFunc, public CParamForGetFunc {
public:
    static constexpr unsigned short PROP_DEVICE_NAME = 0xD20B;
    static constexpr unsigned int DEVICE_NAME_LENGTH_MAX = 16;
    static constexpr unsigned int RECEIVE_SIZE = DEVICE_NAME_LENGTH_MAX + 1;

    CCameraParamCustomMemory(int apiCode, RSDK_HANDLE hCamera)
        : CParam(apiCode, hCamera, PROP_DEVICE_NAME, KTL_PTP_DATA_TYPE_STR),
          CParamForSetFunc(apiCode, hCamera, PROP_DEVICE_NAME, KTL_PTP_DATA_TYPE_STR),
          CParamForGetFunc(apiCode, hCamera, PROP_DEVICE_NAME, KTL_PTP_DATA_TYPE_STR)
    {
    }

    virtual void SetApiParam(char* name) { m_pName = name; }
    // buffer: at least RECEIVE_SIZE bytes; the name read is always terminated within them.
    virtual void GetApiParam(char* buffer) { m_pName = buffer; }

    NsSDK::SDKErr SetFunc_BeforeSetParam() override;
    SET_DEVICE_PROP_DATA SetFunc_SendValue() override { return KTLSetDataText(m_pSend); }
    NsSDK::SDKErr GetFunc_BeforeGetParam() override;
    NsSDK::SDKErr GetFunc_AfterGetParam() override;
    GET_DEVICE_PROP_DATA GetFunc_ReceiveValue() override { return KTLGetData(m_pReceive); }
    unsigned int GetFunc_ReceiveSize() override { return RECEIVE_SIZE; }

private:
    char* m_pName = nullptr;
    char* m_pSend = nullptr;
    char* m_pReceive = nullptr;
};
