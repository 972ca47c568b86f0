#include "Framework/Param/CParamForSetInt.h"

using NsSDK::SDKErr;

SDKErr CParamForSetInt::SetFunc_BeforeSetParam() {
    if (SDKErr e = CheckCameraHandle())
        return e;
    m_ullDevValue = static_cast<std::uint32_t>(m_lApiValue);
    return NsSDK::SDKErr_OK;
}

SET_DEVICE_PROP_DATA CParamForSetInt::SetFunc_SendValue() { return KTLSetDataInt(m_ullDevValue); }
