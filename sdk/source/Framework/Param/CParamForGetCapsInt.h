#pragma once
#include "Framework/Param/CParamForGetCapsFunc.h"

// The allowed values of an integer property. The two-call convention: with no list the caller's *count receives
// the number of values; with a list *count is its capacity on entry and the number written on return. The
// receive area lives inside the object, so a call allocates nothing.
class CParamForGetCapsInt : public CParamForGetCapsFunc {
public:
    static constexpr unsigned int RECEIVE_CAPACITY = 760;

    CParamForGetCapsInt(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CParam(apiCode, hCamera, propCode, dataType), CParamForGetCapsFunc(apiCode, hCamera, propCode, dataType)
    {
    }

    virtual void GetApiCapsBuffer(long* list, long* count)
    {
        m_plList = list;
        m_plCount = count;
    }
    NsSDK::SDKErr GetCapsFunc_BeforeGetParam() override;
    GET_DEVICE_PROP_DATA GetCapsFunc_ReceiveBuffer() override { return KTLGetData(m_piReceive); }
    unsigned int* GetCapsFunc_ReceiveSize() override { return &m_dwReceivedCount; }
    int GetCapsFunc_ReturnValue(NsSDK::SDKErr e) override;

    // Expands an accepted description into a value list (range: min, min + step, ... max): 0 failure (recorded),
    // 1 range expanded, 2 enumeration copied. Same count and list convention as the capabilities call.
    long ConvertToEnum(long* plNum, long* plList);

    unsigned int GetReceivedCount() const { return m_dwReceivedCount; }
    const std::int32_t* GetReceived() const { return m_aiReceive; }

protected:
    // One device value as the caller sees it; false when the table of the API code has no row for it.
    bool ToApiValue(std::int32_t device, long* api);

    long* m_plList = nullptr;
    long* m_plCount = nullptr;
    std::int32_t* m_piReceive = nullptr;
    std::int32_t m_aiReceive[RECEIVE_CAPACITY] = {};
    unsigned int m_dwReceivedCount = 0;
    bool m_bReceived = false;
};
