#include "Framework/Param/CParamForGetStr.h"

using NsSDK::SDKErr;

SDKErr CParamForGetStr::GetFunc_BeforeGetParam()
{
    if (SDKErr e = CheckCameraHandle())
        return e;
    if (m_pBuffer == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    // A negative size would read as a huge one at the transport.
    if (m_iSize <= 0)
        return NsSDK::SDKErr_OUTOFRANGE;
    return NsSDK::SDKErr_OK;
}
