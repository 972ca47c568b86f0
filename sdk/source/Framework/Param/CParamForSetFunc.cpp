#include "Framework/Param/CParamForSetFunc.h"

using NsSDK::SDKErr;

SDKErr CParamForSetFunc::SetParamFunc() {
    try {
        CSDKAPI& instance = BeginRole([this] { return SetFunc_BeforeSetParam(); });
        return static_cast<SDKErr>(instance.m_PTPCmd.SetDeviceProperty(GetSessionHandle(), m_wPropCode, m_eDataType,
                                                                       SetFunc_SendValue(), GetCmdTimeout()));
    } catch (SDKErr e) {
        return e;
    }
}
