/*
 * Reads one device property in a fixed order: the subclass's preparation, the transport call into
 * the storage the subclass names, then the subclass's conversion. A non-zero transport result ends
 * the read before the conversion runs. The date helper works apart from this path, on text already
 * received.
 */
#include "Framework/Param/CParamForGetFunc.h"

#include <cstring>

#include "Framework/CPlatformDependent.h"

using NsSDK::SDKErr;

SDKErr CParamForGetFunc::GetParamFunc()
{
    try {
        CSDKAPI& instance = BeginRole([this] { return GetFunc_BeforeGetParam(); });
        int r = instance.m_PTPCmd.GetDeviceProperty(GetSessionHandle(), m_wPropCode, m_eDataType,
                                                    GetFunc_ReceiveValue(), GetFunc_ReceiveSize(), GetCmdTimeout());
        if (r != 0)
            return static_cast<SDKErr>(r);
        return GetFunc_AfterGetParam();
    } catch (SDKErr e) {
        // An SDKErr thrown by any of the steps becomes the return value.
        return e;
    }
}

bool CParamForGetFunc::ConvertDateTimeStrToInt(const char* text, int* year, int* month, int* day, int* hour,
                                               int* minute, int* second)
{
    if (m_pPlatformDependent == nullptr || text == nullptr || year == nullptr || month == nullptr || day == nullptr ||
        hour == nullptr || minute == nullptr || second == nullptr)
        return false;
    CToolString* tool = m_pPlatformDependent->GetToolString();
    if (tool->StrLen(text) != 15)
        return false;
    struct Field {
        int offset, length;
        int* out;
    };
    // Offset 8, the separator, is skipped without a check: "20240131T235959" gives 2024, 1, 31,
    // 23, 59, 59.
    const Field fields[] = {{0, 4, year}, {4, 2, month}, {6, 2, day}, {9, 2, hour}, {11, 2, minute}, {13, 2, second}};
    for (const Field& f : fields) {
        // The zero fill supplies the terminator StrToInt needs after at most 4 copied characters.
        char buffer[10] = {};
        std::memcpy(buffer, text + f.offset, f.length);
        *f.out = tool->StrToInt(buffer);
    }
    return true;
}
