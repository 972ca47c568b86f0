#pragma once
// The lens information record: the three texts of vendor property 0xD36D, the values of 0xD38A and 0xD38B,
// and whether the zoom position (0xD170) can be set over a range.
#include "Framework/Command/CCommand.h"
#include "Framework/Tool/CToolString.h"
#include "sdk/RSDKCameraAPI.h"

class CCameraCommandCheckLensInfo : public CCommand {
public:
    enum : int { API_GET_LENS_INFO = 0x1044 };
    static constexpr unsigned short PROP_LENS_TEXT = 0xD36D;
    static constexpr unsigned short PROP_LENS_VALUE1 = 0xD38A;
    static constexpr unsigned short PROP_LENS_VALUE2 = 0xD38B;
    static constexpr unsigned short PROP_ZOOM_POSITION = 0xD170;

    CCameraCommandCheckLensInfo(RSDK_HANDLE hCamera, RSDK_LensInformation* info)
        : CCommand(API_GET_LENS_INFO, hCamera), m_pLensInfo(info)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
    // Each pair of at-signs becomes a comma.
    static void repString(char* text);

private:
    RSDK_LensInformation* m_pLensInfo;
    char m_szText[CToolString::TEXT_FIELD_SIZE] = {};
    unsigned int m_dwTextSize = CToolString::TEXT_FIELD_SIZE;
};
