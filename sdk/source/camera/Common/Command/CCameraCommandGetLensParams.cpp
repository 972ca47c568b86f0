/*
 * Lists the lens's F-numbers or focal lengths at a given zoom position. Both API codes share
 * ReadList, which writes the position to the camera, reads the matching text property and splits
 * it at the commas into the caller's list, or only counts the fields when there is no list.
 */
#include "camera/Common/Command/CCameraCommandGetLensParams.h"

#include "Framework/Param/CParamForGetStr.h"
#include "Framework/Tool/CToolString.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandGetLensParams::CheckParameter()
{
    if (m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    // The count is the list's room on entry, so a negative value is refused only when a list is
    // given.
    if (m_plCount == nullptr || (m_plList != nullptr && *m_plCount < 0))
        return NsSDK::SDKErr_INVALIDPARAM;
    if (m_lZoomPos < 0)
        return NsSDK::SDKErr_OUTOFRANGE;
    return CCommand::CheckParameter();
}

SDKErr CCameraCommandGetLensParams::CommandExec(CSDKAPI&, CPTPCommand&)
{
    switch (GetApiNumber()) {
    case API_GET_FNUMBER_LIST: return Exec_GetFNumberList();
    case API_GET_FOCUS_LENGTH_LIST: return Exec_GetFocusLengthList();
    default: return NsSDK::SDKErr_UNKNOWNDEVICE;
    }
}

SDKErr CCameraCommandGetLensParams::Exec_GetFNumberList() { return ReadList(PROP_FNUMBER_LIST, true); }

SDKErr CCameraCommandGetLensParams::Exec_GetFocusLengthList()
{
    // The focal lengths are only ever asked for into a list.
    if (m_plList == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return ReadList(PROP_FOCUS_LENGTH_LIST, false);
}

SDKErr CCameraCommandGetLensParams::ReadList(unsigned short code, bool unsupportedIsEmpty)
{
    // The position has to be set before the text is read, because the text describes the lens at
    // that position.
    if (SDKErr e = SetDevicePropInt(PROP_LENS_ZOOM_POS, KTL_PTP_DATA_TYPE_UINT16, m_lZoomPos))
        throw e;
    char text[CToolString::TEXT_FIELD_SIZE] = {};
    CParamForGetStr param(GetApiNumber(), m_hCamera, code, KTL_PTP_DATA_TYPE_STR);
    param.GetApiParam(text, sizeof text);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    if (SDKErr e = param.GetParamFunc()) {
        // For the F-numbers, a camera without the property is answered with success and a count of
        // 0. For the focal lengths the same error is thrown.
        if (unsupportedIsEmpty && e == NsSDK::SDKErr_PTP_DEVICEPROP_NOTSUPPORTED) {
            *m_plCount = 0;
            return NsSDK::SDKErr_OK;
        }
        throw e;
    }
    text[sizeof text - 1] = '\0';
    // -1 stands for counting without a limit.
    const long limit = m_plList != nullptr ? *m_plCount : -1;
    // Zeroes the list's whole room, so entries beyond those found read as 0.
    for (long i = 0; m_plList != nullptr && i < limit; ++i)
        m_plList[i] = 0;
    CToolString tool;
    long taken = 0;
    char field[CToolString::TEXT_FIELD_SIZE];
    // The text "280,400,560" with room for 2 gives 280 and 400 and a count of 2; without a list
    // the count is 3. The limit is tested first, so nothing is written past the room.
    while ((limit < 0 || taken < limit) &&
           tool.GetField(text, ',', static_cast<unsigned int>(taken), field, sizeof field) != 0) {
        if (m_plList != nullptr)
            m_plList[taken] = tool.StrToInt(field);
        ++taken;
    }
    *m_plCount = taken;
    return NsSDK::SDKErr_OK;
}
