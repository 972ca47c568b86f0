/*
 * Sends one property after the subclass's check has passed; the transport's result is cast to
 * SDKErr and returned as it is. The gain helper builds text apart from that path.
 */
#include "Framework/Param/CParamForSetFunc.h"

#include <algorithm>
#include <cstring>

#include "Framework/Tool/CToolString.h"

using NsSDK::SDKErr;

SDKErr CParamForSetFunc::SetParamFunc()
{
    try {
        CSDKAPI& instance = BeginRole([this] { return SetFunc_BeforeSetParam(); });
        return static_cast<SDKErr>(instance.m_PTPCmd.SetDeviceProperty(GetSessionHandle(), m_wPropCode, m_eDataType,
                                                                       SetFunc_SendValue(), GetCmdTimeout()));
    } catch (SDKErr e) {
        return e;
    }
}

bool CParamForSetFunc::ConvertRGBGainToStr(int r, int g, int b, unsigned int* size, char* out)
{
    if (size == nullptr)
        return false;
    CToolString tool;
    char text[CToolString::TEXT_FIELD_SIZE] = {};
    tool.StrWithFormat(text, "%d:%d:%d", r, g, b);
    const auto length = static_cast<unsigned int>(std::strlen(text));
    // With no buffer this is a size query; the length excludes the terminator.
    if (out == nullptr) {
        *size = length;
        return true;
    }
    // On entry *size is the capacity of out. For 10, 20, 30 the text "10:20:30" has 8 characters:
    // a *size of 5 stores "10:20" with no terminator.
    std::memset(out, 0, *size);
    *size = std::min(length, *size);
    std::memcpy(out, text, *size);
    return true;
}
