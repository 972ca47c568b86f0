/*
 * Receives the integer values a property allows and hands them out in API form. The order is
 * fixed: GetApiCapsBuffer stores the caller's pointers, GetCapsFunc fills the receive area, and
 * GetCapsFunc_ReturnValue copies it out and marks it accepted. ConvertToEnum then works from the
 * same area without asking the camera again.
 */
#include "Framework/Param/CParamForGetCapsInt.h"

#include <algorithm>

using NsSDK::SDKErr;

SDKErr CParamForGetCapsInt::GetCapsFunc_BeforeGetParam()
{
    if (m_plCount == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    // Without a list *m_plCount is output only, so its value on entry does not matter.
    if (*m_plCount < 0 && m_plList != nullptr)
        return NsSDK::SDKErr_OUTOFRANGE;
    m_piReceive = m_aiReceive;
    // Goes out as the capacity and comes back as the number received. The flag below is cleared so
    // that a failed request cannot leave older values usable by ConvertToEnum.
    m_dwReceivedCount = RECEIVE_CAPACITY;
    m_bReceived = false;
    return NsSDK::SDKErr_OK;
}

int CParamForGetCapsInt::GetCapsFunc_ReturnValue(SDKErr e)
{
    if (e != NsSDK::SDKErr_OK)
        return SdkApiReturnValue(e);
    // A larger count would make the later loops read past m_aiReceive.
    if (m_dwReceivedCount > RECEIVE_CAPACITY)
        return SdkApiReturnValue(NsSDK::SDKErr_UNKNOWNDEVICE);
    m_bReceived = true;
    if (m_plList == nullptr) {
        *m_plCount = m_dwReceivedCount;
        return SdkApiReturnValue(NsSDK::SDKErr_OK);
    }
    // Clearing uses the caller's capacity, so it precedes the lowering of the count: capacity 10
    // with 3 values received leaves 3 values, 7 zeros and a count of 3.
    std::fill(m_plList, m_plList + *m_plCount, 0L);
    *m_plCount = std::min<long>(*m_plCount, m_dwReceivedCount);
    int rows = 0;
    const PARAM_CONV* table = ConvertTable(0, &rows);
    for (long i = 0; i < *m_plCount; ++i) {
        long api = m_aiReceive[i];
        // A value without a row is passed on as the camera gave it, whereas ConvertToEnum fails on
        // it.
        if (table != nullptr && !GetApiValueFromParamConvTable(table, rows, m_aiReceive[i], &api))
            api = m_aiReceive[i];
        m_plList[i] = api;
    }
    return SdkApiReturnValue(NsSDK::SDKErr_OK);
}

bool CParamForGetCapsInt::ToApiValue(std::int32_t device, long* api)
{
    *api = device;
    int rows = 0;
    const PARAM_CONV* table = ConvertTable(0, &rows);
    return table == nullptr || GetApiValueFromParamConvTable(table, rows, device, api);
}

long CParamForGetCapsInt::ConvertToEnum(long* plNum, long* plList)
{
    if (plNum == nullptr) {
        SdkApiReturnValue(NsSDK::SDKErr_INVALIDPARAM);
        return 0;
    }
    if (!m_bReceived) {
        *plNum = 0;
        SdkApiReturnValue(NsSDK::SDKErr_SEQUENCE);
        return 0;
    }
    long result = 0;
    long total = 0;
    std::int64_t first = 0, step = 0;
    if (m_eFormFlag == KTL_PTP_PROP_FORM_ENUM) {
        result = 2;
        total = m_dwReceivedCount;
    } else if (m_eFormFlag == KTL_PTP_PROP_FORM_RANGE) {
        result = 1;
        first = m_aiReceive[0];
        // A range of 10 to 55 with step 20 gives 45 / 20 + 1 = 3 values: 10, 30, 50. Step 0 gives
        // none, and 50 to 10 gives -1, raised to 0.
        step = m_iStep;
        // In 64 bits, and never a negative number of values for a range whose ends the camera gave reversed.
        const std::int64_t n = step == 0 ? 0 : (static_cast<std::int64_t>(m_aiReceive[1]) - first) / step + 1;
        total = static_cast<long>(std::max<std::int64_t>(n, 0));
    } else {
        *plNum = 0;
        SdkApiReturnValue(NsSDK::SDKErr_DATATYPE);
        return 0;
    }
    if (plList == nullptr) {
        *plNum = total;
        return result;
    }
    std::fill(plList, plList + std::max<long>(*plNum, 0), 0L);
    *plNum = std::min(*plNum, total);
    for (long i = 0; i < *plNum; ++i) {
        const std::int64_t device = result == 2 ? m_aiReceive[i] : first + i * step;
        // On failure the entries before this one stay written and *plNum already holds the
        // intended count, so the caller must test for the 0 result.
        if (!ToApiValue(static_cast<std::int32_t>(device), &plList[i])) {
            SdkApiReturnValue(NsSDK::SDKErr_DATATYPE);
            return 0;
        }
    }
    return result;
}
