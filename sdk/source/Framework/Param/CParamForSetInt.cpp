/*
 * Checks the handle, then prepares the value that SetFunc_SendValue passes on, so the check step
 * must run before the send.
 */
#include "Framework/Param/CParamForSetInt.h"

using NsSDK::SDKErr;

SDKErr CParamForSetInt::SetFunc_BeforeSetParam()
{
    if (SDKErr e = CheckCameraHandle())
        return e;
    // The unsigned cast keeps the upper half zero: -1 becomes 0xFFFFFFFF, not a 64-bit all-ones
    // value.
    m_ullDevValue = static_cast<std::uint32_t>(m_lApiValue);
    return NsSDK::SDKErr_OK;
}

SET_DEVICE_PROP_DATA CParamForSetInt::SetFunc_SendValue() { return KTLSetDataInt(m_ullDevValue); }

bool CParamForSetInt::ConvertTODevPropValue(int* value, int index)
{
    int rows = 0;
    const PARAM_CONV* table = ConvertTable(index, &rows);
    if (table == nullptr)
        return true;
    int dev = 0;
    if (!GetDevValueFromParamConvTable(table, rows, *value, dev))
        return false;
    *value = dev;
    return true;
}
