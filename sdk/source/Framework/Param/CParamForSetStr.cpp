/*
 * Refuses a bad camera handle first and a null text second, before anything is sent.
 */
#include "Framework/Param/CParamForSetStr.h"

using NsSDK::SDKErr;

SDKErr CParamForSetStr::SetFunc_BeforeSetParam()
{
    if (SDKErr e = CheckCameraHandle())
        return e;
    return m_pString == nullptr ? NsSDK::SDKErr_INVALIDPARAM : NsSDK::SDKErr_OK;
}
