/*
 * Converts exposure compensation between the caller's thirds and the camera's signed hundredths. A
 * set checks the range and scales up with ToHundredths, while reads, capability lists and recorded
 * changes go through ToThirds, which refuses values that are not thirds.
 */
#include "camera/Common/Param/CCameraParamExposureBias.h"

#include <cstdlib>

#include "camera/Common/Param/CCameraParamChangedEntry.h"

using NsSDK::SDKErr;

bool CCameraParamExposureBias::ToThirds(std::int32_t device, long* thirds)
{
    const long m = std::labs(static_cast<long>(device));
    const long r = m % 100;
    // 5000 (150 thirds) is the largest magnitude accepted; 5033 fails although its remainder is
    // valid.
    if ((r != 0 && r != 33 && r != 67) || m >= 5100 || (m >= 5000 && r != 0))
        return false;
    // For -167 the remainder 67 / 33 gives 2, plus 3 for the whole stop makes 5, returned as -5.
    const long value = r / 33 + 3 * (m / 100);
    *thirds = device < 0 ? -value : value;
    return true;
}

std::int32_t CCameraParamExposureBias::ToHundredths(long thirds)
{
    // The cast truncates towards zero, so half a unit is added away from zero first: 5 thirds
    // become 166.67 and then 167.
    const double scaled = static_cast<double>(thirds) * 33.3333;
    return static_cast<std::int32_t>(thirds < 0 ? scaled - 0.5 : scaled + 0.5);
}

SDKErr CCameraParamExposureBias::SetFunc_BeforeSetParam()
{
    if (SDKErr e = CheckCameraHandle())
        return e;
    if (m_lApiValue < -API_VALUE_MAX || m_lApiValue > API_VALUE_MAX)
        return NsSDK::SDKErr_OUTOFRANGE;
    int device = ToHundredths(m_lApiValue);
    ConvertTODevPropValue(&device, 0);
    m_ullDevValue = static_cast<std::uint32_t>(device);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraParamExposureBias::GetFunc_AfterGetParam()
{
    long thirds = 0;
    if (!ToThirds(m_iReceive, &thirds))
        return NsSDK::SDKErr_DATATYPE;
    *m_plOut = thirds;
    return NsSDK::SDKErr_OK;
}

int CCameraParamExposureBias::GetCapsFunc_ReturnValue(SDKErr e)
{
    // A count above the capacity is left unconverted, since the array has no entries for it.
    if (e == NsSDK::SDKErr_OK && m_dwReceivedCount <= RECEIVE_CAPACITY) {
        // A range converts its minimum and maximum only; the step stays the camera's.
        const unsigned int n = m_eFormFlag == KTL_PTP_PROP_FORM_RANGE ? 2 : m_dwReceivedCount;
        for (unsigned int i = 0; i < n; ++i) {
            long thirds = 0;
            if (!ToThirds(m_aiReceive[i], &thirds))
                return SdkApiReturnValue(NsSDK::SDKErr_DATATYPE);
            m_aiReceive[i] = static_cast<std::int32_t>(thirds);
        }
    }
    return CParamForGetCapsInt::GetCapsFunc_ReturnValue(e);
}

SDKErr CCameraParamExposureBias::DevPropToApiParam(RSDK_HANDLE, std::vector<PropData>& list, RSDK_PROPERTY* entry)
{
    auto value = TakeLastChange(list, PROP_EXPOSURE_BIAS);
    if (!value)
        return NsSDK::SDKErr_OK;
    // Tested before the conversion so that 5100 gives NOTFOUND, while 50 gives DATATYPE; the
    // change has left the list either way.
    if (std::labs(static_cast<long>(*value)) >= 5100)
        return NsSDK::SDKErr_NOTFOUND;
    long thirds = 0;
    if (!ToThirds(*value, &thirds))
        return NsSDK::SDKErr_DATATYPE;
    entry->llValue[0] = thirds;
    return NsSDK::SDKErr_OK;
}
