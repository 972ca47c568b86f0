/*
 * Fills the caller's lens record from one comma-separated text, two integer properties and a
 * capability query. The record is cleared by CheckParameter and then filled step by step, so an
 * error part-way leaves the later texts and values at zero. Errors up to the second lens value end
 * the command, while the capability query can only affect the zoom flag.
 */
#include "camera/Common/Command/CCameraCommandCheckLensInfo.h"

#include <cstring>

#include "Framework/Param/CParamForGetCapsInt.h"
#include "Framework/Param/CParamForGetStr.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandCheckLensInfo::CheckParameter()
{
    if (SDKErr e = CCommand::CheckParameter())
        return e;
    if (m_pLensInfo == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    // The clear stops just before lZoomPosCapability, which keeps the caller's value until
    // CommandExec sets it.
    std::memset(m_pLensInfo, 0, offsetof(RSDK_LensInformation, lZoomPosCapability));
    return NsSDK::SDKErr_OK;
}

// Works in place because out never overtakes in. "A@@B" becomes "A,B", a single "@" stays, and
// "@@@" becomes ",@".
void CCameraCommandCheckLensInfo::repString(char* text)
{
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (in[0] == '@' && in[1] == '@') {
            *out++ = ',';
            ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
}

SDKErr CCameraCommandCheckLensInfo::CommandExec(CSDKAPI&, CPTPCommand&)
{
    CParamForGetStr text(GetApiNumber(), m_hCamera, PROP_LENS_TEXT, KTL_PTP_DATA_TYPE_STR);
    text.GetApiParam(m_szText, static_cast<int>(m_dwTextSize));
    if (SDKErr e = text.InitializeCommonAPI(nullptr))
        return e;
    // From here on errors are thrown as SDKErr rather than returned, so the caller has to catch
    // them.
    if (SDKErr e = text.GetParamFunc())
        throw e;
    m_szText[m_dwTextSize - 1] = '\0';

    CToolString tool;
    tool.GetField(m_szText, ',', 0, m_pLensInfo->strLensText1, sizeof m_pLensInfo->strLensText1);
    // The pairs are replaced after the split, since a comma restored earlier would cut the field
    // in two.
    repString(m_pLensInfo->strLensText1);
    tool.GetField(m_szText, ',', 1, m_pLensInfo->strLensText2, sizeof m_pLensInfo->strLensText2);
    repString(m_pLensInfo->strLensText2);
    tool.GetField(m_szText, ',', 2, m_pLensInfo->strLensText3, sizeof m_pLensInfo->strLensText3);

    long value = 0;
    if (SDKErr e = GetDevicePropInt(PROP_LENS_VALUE1, KTL_PTP_DATA_TYPE_UINT16, &value))
        throw e;
    m_pLensInfo->lLensValue1 = value;
    if (SDKErr e = GetDevicePropInt(PROP_LENS_VALUE2, KTL_PTP_DATA_TYPE_UINT16, &value))
        throw e;
    m_pLensInfo->lLensValue2 = value;

    // Whether the zoom can be set: a failure to learn it only leaves it 0.
    m_pLensInfo->lZoomPosCapability = 0;
    CParamForGetCapsInt caps(GetApiNumber(), m_hCamera, PROP_ZOOM_POSITION, KTL_PTP_DATA_TYPE_UINT16);
    long list[2] = {};
    long count = 2;
    caps.GetApiCapsBuffer(list, &count);
    if (caps.InitializeCommonAPI(nullptr) == NsSDK::SDKErr_OK) {
        const SDKErr e = caps.GetCapsFunc();
        // Two equal list values, such as 5 and 5, leave no range to move over, so the flag stays 0
        // even with a non-zero step.
        if (e == NsSDK::SDKErr_OK && caps.GetCapsFunc_ReturnValue(e) == 0 && list[0] != list[1] &&
            caps.GetStep() != 0 && caps.GetGetSet() != 0)
            m_pLensInfo->lZoomPosCapability = 1;
    }
    return NsSDK::SDKErr_OK;
}
