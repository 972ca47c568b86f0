/*
 * Requests one property's description and keeps its type, access, form flag and step for the
 * derived classes. They supply the before-step and the receive area, and their
 * GetCapsFunc_ReturnValue takes the error returned here.
 */
#include "Framework/Param/CParamForGetCapsFunc.h"

#include <algorithm>

using NsSDK::SDKErr;

SDKErr CParamForGetCapsFunc::GetCapsFunc()
{
    try {
        CSDKAPI& instance = BeginRole([this] { return GetCapsFunc_BeforeGetParam(); });
        KTL_PTP_DATA_TYPE type = m_eDataType;
        KTL_PTP_PROP_GET_SET getSet = KTL_PTP_PROP_READ_WRITE;
        // A string property has no step, so it passes a null pointer.
        int r = instance.m_PTPCmd.GetDevicePropertyDesc(
            GetSessionHandle(), m_wPropCode, type, getSet, GetCapsFunc_ReceiveBuffer(), GetCapsFunc_ReceiveSize(),
            &m_eFormFlag, type == KTL_PTP_DATA_TYPE_STR ? nullptr : &m_iStep, GetCmdTimeout());
        // Both are stored whether or not the request succeeded.
        m_eDataType = type;
        m_eGetSet = getSet;
        return static_cast<SDKErr>(r);
    } catch (SDKErr e) {
        return e;
    }
}

bool CParamForGetCapsFunc::QueryMinMaxValue(int count, const int* values, int* min, int* max)
{
    if (count <= 0 || values == nullptr || min == nullptr || max == nullptr)
        return false;
    // The values 5, 2, 9 give 2 and 9; a single value is both.
    const auto [lo, hi] = std::minmax_element(values, values + count);
    *min = *lo;
    *max = *hi;
    return true;
}
