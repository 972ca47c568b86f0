/*
 * Receives an integer property in a 32-bit member and widens it into the caller's long once the
 * read has succeeded. A separate helper maps a device value to its API value.
 */
#include "Framework/Param/CParamForGetInt.h"

using NsSDK::SDKErr;

SDKErr CParamForGetInt::GetFunc_BeforeGetParam()
{
    if (m_plOut == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    // Cleared so that a value from an earlier read cannot show through.
    m_iReceive = 0;
    m_piReceive = &m_iReceive;
    return NsSDK::SDKErr_OK;
}

SDKErr CParamForGetInt::GetFunc_AfterGetParam()
{
    *m_plOut = m_iReceive;
    return NsSDK::SDKErr_OK;
}

GET_DEVICE_PROP_DATA CParamForGetInt::GetFunc_ReceiveValue() { return KTLGetData(m_piReceive); }

bool CParamForGetInt::ConvertTOAPIValue(long* value, int index)
{
    int rows = 0;
    const PARAM_CONV* table = ConvertTable(index, &rows);
    if (table == nullptr)
        return true;
    long api = 0;
    // The result goes to a local first, so *value is untouched when no row matches.
    if (!GetApiValueFromParamConvTable(table, rows, *value, &api))
        return false;
    *value = api;
    return true;
}
