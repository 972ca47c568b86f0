#pragma once
// The body (0xD153) and lens (0xD156) firmware versions as "%X.%02X" of the value's high and low byte.
#include "Framework/Command/CCommand.h"

class CCameraCommandGetFirmwareVersion : public CCommand {
public:
    enum : int { API_GET_FIRMWARE_VERSION = 0x1043, API_GET_LENS_VERSION = 0x1045 };
    static constexpr unsigned short PROP_BODY_FIRMWARE = 0xD153;
    static constexpr unsigned short PROP_LENS_FIRMWARE = 0xD156;

    CCameraCommandGetFirmwareVersion(int apiCode, RSDK_HANDLE hCamera, char* text)
        : CCommand(apiCode, hCamera), m_pFirmwareVersion(apiCode == API_GET_FIRMWARE_VERSION ? text : nullptr),
          m_pLensVersion(apiCode == API_GET_LENS_VERSION ? text : nullptr)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
    // text: at least 8 bytes.
    static void WriteVersionString(long value, char* text);

private:
    NsSDK::SDKErr Exec_GetFirmwareVersion();
    NsSDK::SDKErr Exec_GetLensVersion();
    NsSDK::SDKErr ReadVersion(unsigned short code, char* text);

    char* m_pFirmwareVersion;
    char* m_pLensVersion;
};
