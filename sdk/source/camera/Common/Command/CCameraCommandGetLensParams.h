#pragma once
// The F-numbers (0xD38D) or the focal lengths (0xD38E) of the lens at a zoom position, which is first written
// to 0xD38C; both come as comma-separated decimal texts.
#include "Framework/Command/CCommand.h"

class CCameraCommandGetLensParams : public CCommand {
public:
    enum : int { API_GET_FOCUS_LENGTH_LIST = 0x1321, API_GET_FNUMBER_LIST = 0x1324 };
    static constexpr unsigned short PROP_LENS_ZOOM_POS = 0xD38C;
    static constexpr unsigned short PROP_FNUMBER_LIST = 0xD38D;
    static constexpr unsigned short PROP_FOCUS_LENGTH_LIST = 0xD38E;

    CCameraCommandGetLensParams(int apiCode, RSDK_HANDLE hCamera, long zoomPos, long* count, long* list)
        : CCommand(apiCode, hCamera), m_lZoomPos(zoomPos), m_plCount(count), m_plList(list)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

private:
    NsSDK::SDKErr Exec_GetFNumberList();
    NsSDK::SDKErr Exec_GetFocusLengthList();
    NsSDK::SDKErr ReadList(unsigned short code, bool unsupportedIsEmpty);

    long m_lZoomPos;
    long* m_plCount;
    long* m_plList;
};
