/*
 * Turns the received release modes into the caller's list: it decides whether to add the 0x104
 * entry, answers a count query, or fills the list with converted values.
 */
#include "camera/Common/Param/CCameraParamRelease.h"

#include <algorithm>

namespace {

const CCommonAPI::PARAM_CONV m_tblRelease[] = {{0x20, 5}, {0x10, 6}, {0x0F, 14}};
constexpr std::int32_t kHalfAndFull = 0x104;

}  // namespace

int CCameraParamRelease::GetCapsFunc_ReturnValue(NsSDK::SDKErr e)
{
    if (e != NsSDK::SDKErr_OK)
        return SdkApiReturnValue(e);
    if (m_dwReceivedCount > RECEIVE_CAPACITY)
        return SdkApiReturnValue(NsSDK::SDKErr_UNKNOWNDEVICE);
    m_bReceived = true;
    int twoStep = 0;
    bool listed = false;
    for (unsigned int i = 0; i < m_dwReceivedCount && !listed; ++i) {
        if (m_aiReceive[i] == kHalfAndFull)
            listed = true;
        else if (m_aiReceive[i] == 0x200 || m_aiReceive[i] == 0x304)
            ++twoStep;
    }
    // Added only when the camera does not list 0x104 itself but reports at least two entries of
    // 0x200 or 0x304.
    const bool extra = !listed && twoStep >= 2;
    const long received = m_dwReceivedCount + (extra ? 1 : 0);
    if (m_plList == nullptr) {
        *m_plCount = received;
        return SdkApiReturnValue(NsSDK::SDKErr_OK);
    }
    // The max keeps a negative count from producing a reversed range.
    std::fill(m_plList, m_plList + std::max<long>(*m_plCount, 0), 0L);
    *m_plCount = std::min<long>(*m_plCount, received);
    long out = 0;
    if (extra && out < *m_plCount)
        m_plList[out++] = kHalfAndFull;
    // With room for 3 and three received modes plus the extra one, the list gets 0x104 and the
    // first two modes.
    for (unsigned int i = 0; out < *m_plCount; ++i) {
        long api = 0;
        if (!GetApiValueFromParamConvTable(m_tblRelease, 3, m_aiReceive[i], &api))
            api = m_aiReceive[i];
        m_plList[out++] = api;
    }
    return SdkApiReturnValue(NsSDK::SDKErr_OK);
}
