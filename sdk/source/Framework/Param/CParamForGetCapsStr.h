#pragma once
#include <memory>

#include "Framework/Param/CParamForGetCapsFunc.h"

// The allowed values of a string property: the caller's list is an array of pointers to 256-byte strings, with
// the two-call convention of the integer form. The answer is received into a heap area of 700 strings, or for the
// movie shutter speeds (API code 0x1340) straight into the caller's own block.
class CParamForGetCapsStr : public CParamForGetCapsFunc {
public:
    static constexpr unsigned int RECEIVE_CAPACITY = 700;
    static constexpr unsigned int STRING_SIZE = 256;
    static constexpr unsigned int AREA_SIZE = RECEIVE_CAPACITY * STRING_SIZE;
    static constexpr int API_CAP_MOVIE_SHUTTER_SPEED = 0x1340;

    CParamForGetCapsStr(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType), CParamForGetCapsFunc(apiCode, hCamera, propCode, dataType)
    {
    }

    virtual void GetApiCapsBuffer(char** list, int* count)
    {
        m_ppList = list;
        m_piCount = count;
    }
    NsSDK::SDKErr GetCapsFunc_BeforeGetParam() override;
    GET_DEVICE_PROP_DATA GetCapsFunc_ReceiveBuffer() override { return KTLGetData(m_pReceive); }
    unsigned int* GetCapsFunc_ReceiveSize() override { return &m_dwReceivedCount; }
    int GetCapsFunc_ReturnValue(NsSDK::SDKErr e) override;

protected:
    char** m_ppList = nullptr;
    int* m_piCount = nullptr;
    char* m_pReceive = nullptr;
    std::unique_ptr<char[]> m_pOwned;
    unsigned int m_dwReceivedCount = 0;
};
