/*
 * Reads the body or lens firmware version from its device property and writes it as text. The API
 * code given at construction decides which of the two pointers is set, which one is checked and
 * which property is read.
 */
#include "camera/Common/Command/CCameraCommandGetFirmwareVersion.h"

#include <cstdio>

using NsSDK::SDKErr;

SDKErr CCameraCommandGetFirmwareVersion::CheckParameter()
{
    if (m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    // With an API code that is neither of the two, both pointers are null and the call ends here
    // as an invalid parameter.
    const char* text = GetApiNumber() == API_GET_LENS_VERSION ? m_pLensVersion : m_pFirmwareVersion;
    return text == nullptr ? NsSDK::SDKErr_INVALIDPARAM : CCommand::CheckParameter();
}

SDKErr CCameraCommandGetFirmwareVersion::CommandExec(CSDKAPI&, CPTPCommand&)
{
    switch (GetApiNumber()) {
    case API_GET_FIRMWARE_VERSION: return Exec_GetFirmwareVersion();
    case API_GET_LENS_VERSION: return Exec_GetLensVersion();
    default: return NsSDK::SDKErr_UNKNOWNDEVICE;
    }
}

SDKErr CCameraCommandGetFirmwareVersion::Exec_GetFirmwareVersion()
{
    return ReadVersion(PROP_BODY_FIRMWARE, m_pFirmwareVersion);
}

SDKErr CCameraCommandGetFirmwareVersion::Exec_GetLensVersion()
{
    return ReadVersion(PROP_LENS_FIRMWARE, m_pLensVersion);
}

SDKErr CCameraCommandGetFirmwareVersion::ReadVersion(unsigned short code, char* text)
{
    long value = 0;
    // A failed read is thrown, not returned, so callers of CommandExec must be ready for an SDKErr
    // exception.
    if (SDKErr e = GetDevicePropInt(code, KTL_PTP_DATA_TYPE_UINT16, &value))
        throw e;
    WriteVersionString(value, text);
    return NsSDK::SDKErr_OK;
}

void CCameraCommandGetFirmwareVersion::WriteVersionString(long value, char* text)
{
    // 0x0105 becomes "1.05": the high byte is unpadded, the low byte has two digits. The longest
    // text, "FF.FF", fits the 8 bytes with its terminator.
    std::snprintf(text, 8, "%X.%02X", static_cast<unsigned>((value >> 8) & 0xFF), static_cast<unsigned>(value & 0xFF));
}
