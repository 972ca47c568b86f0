#include "Framework/Param/CParamForGetFunc.h"

using NsSDK::SDKErr;

SDKErr CParamForGetFunc::GetParamFunc() {
    try {
        CSDKAPI& instance = BeginRole([this] { return GetFunc_BeforeGetParam(); });
        int r = instance.m_PTPCmd.GetDeviceProperty(GetSessionHandle(), m_wPropCode, m_eDataType,
                                                    GetFunc_ReceiveValue(), GetFunc_ReceiveSize(), GetCmdTimeout());
        if (r != 0)
            return static_cast<SDKErr>(r);
        return GetFunc_AfterGetParam();
    } catch (SDKErr e) {
        return e;
    }
}
