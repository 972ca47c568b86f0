/*
 * Maps the shutter speed and its bulb marker between caller and camera. A set replaces the value
 * by BULB when the extension bit is 1; the get, capability and change paths recognise bulb by the
 * value -1.
 */
#include "camera/Common/Param/CCameraParamExposureTime.h"

#include <algorithm>

#include "camera/Common/Param/CCameraParamChangedEntry.h"

using NsSDK::SDKErr;

SDKErr CCameraParamExposureTime::SetFunc_BeforeSetParam()
{
    if (SDKErr e = CheckCameraHandle())
        return e;
    // Extension bit 1 wins over whatever speed the caller passed.
    int device = m_llExtensionBit == 1 ? static_cast<int>(BULB) : static_cast<int>(m_lApiValue);
    ConvertTODevPropValue(&device, 0);
    m_ullDevValue = static_cast<std::uint32_t>(device);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraParamExposureTime::GetFunc_BeforeGetParam()
{
    // Both outputs are cleared before the transfer, so a failed read does not leave old values in
    // them.
    if (m_plOut == nullptr || m_plExtensionBit == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    *m_plOut = 0;
    *m_plExtensionBit = 0;
    return CParamForGetInt::GetFunc_BeforeGetParam();
}

SDKErr CCameraParamExposureTime::GetFunc_AfterGetParam()
{
    long value = m_iReceive;
    ConvertTOAPIValue(&value, 0);
    *m_plOut = value;
    return NsSDK::SDKErr_OK;
}

int CCameraParamExposureTime::GetFunc_ReturnValue(SDKErr e)
{
    // Derived from the converted speed, so *m_plOut must already be filled.
    if (e == NsSDK::SDKErr_OK)
        *m_plExtensionBit = *m_plOut == -1 ? 1 : 0;
    return SdkApiReturnValue(e);
}

int CCameraParamExposureTime::GetCapsFunc_ReturnValue(SDKErr e)
{
    // Runs first because the bulb search below reads the list and count it leaves.
    const int result = CParamForGetCapsInt::GetCapsFunc_ReturnValue(e);
    if (m_plBulbCapable != nullptr) {
        *m_plBulbCapable = 0;
        // A query without a list has nothing to search, so its bulb flag stays 0.
        if (result == 0 && m_plList != nullptr && m_plCount != nullptr && *m_plCount >= 1 &&
            std::find(m_plList, m_plList + *m_plCount, -1L) != m_plList + *m_plCount)
            *m_plBulbCapable = 1;
    }
    return result;
}

SDKErr CCameraParamExposureTime::DevPropToApiParam(RSDK_HANDLE, std::vector<PropData>& list, RSDK_PROPERTY* entry)
{
    if (auto value = TakeLastChange(list, PROP_EXPOSURE_TIME)) {
        entry->llValue[0] = *value;
        entry->llValue[1] = *value == -1 ? 1 : 0;
    }
    return NsSDK::SDKErr_OK;
}
