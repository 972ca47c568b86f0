/*
 * Sets or reads the exposure program as a 16-bit property, with the api number choosing the
 * direction. Each branch of CommandExec gives its parameter object the value or the caller's
 * pointer, initialises it and only then runs it. DevPropToApiParam serves change reports and asks
 * the camera only when the list holds no entry for the property.
 */
#include "camera/Common/Command/CCameraCommandExposureProgramMode.h"

#include <optional>

#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandExposureProgramMode::CheckParameter()
{
    if (SDKErr e = CCommand::CheckParameter())
        return e;
    // A get is refused unless both pointers are given; a set needs neither.
    if (GetApiNumber() == API_GET_AE_MODE && (m_plAEMode == nullptr || m_plSecond == nullptr))
        return NsSDK::SDKErr_INVALIDPARAM;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandExposureProgramMode::CommandExec(CSDKAPI&, CPTPCommand&)
{
    if (GetApiNumber() == API_SET_AE_MODE) {
        CCameraParamForSetInt param(API_SET_AE_MODE, m_hCamera, PROP_EXPOSURE_PROGRAM, KTL_PTP_DATA_TYPE_UINT16);
        param.SetApiParam(m_lAEMode);
        if (SDKErr e = param.InitializeCommonAPI(nullptr))
            return e;
        return param.SetParamFunc();
    }
    if (GetApiNumber() == API_GET_AE_MODE) {
        CParamForGetInt param(API_GET_AE_MODE, m_hCamera, PROP_EXPOSURE_PROGRAM, KTL_PTP_DATA_TYPE_UINT16);
        param.GetApiParam(m_plAEMode);
        if (SDKErr e = param.InitializeCommonAPI(nullptr))
            return e;
        return param.GetParamFunc();
    }
    return NsSDK::SDKErr_UNKNOWNDEVICE;
}

SDKErr CCameraCommandExposureProgramMode::DevPropToApiParam(RSDK_HANDLE hCamera, std::vector<PropData>& list,
                                                            RSDK_PROPERTY* entry)
{
    // The optional tells an entry whose value is 0 from no entry at all.
    std::optional<std::int32_t> earliest;
    // With matches at indexes 1 and 4, the loop reads 4 and then 1, so the value at 1 remains.
    // Each erase shifts only entries already visited.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].wPropCode == PROP_EXPOSURE_PROGRAM) {
            earliest = list[i].lValue;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (earliest) {
        entry->llValue[0] = *earliest;
        return NsSDK::SDKErr_OK;
    }
    long value = 0;
    CParamForGetInt param(API_GET_AE_MODE, hCamera, PROP_EXPOSURE_PROGRAM, KTL_PTP_DATA_TYPE_UINT16);
    param.GetApiParam(&value);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    if (SDKErr e = param.GetParamFunc())
        return e;
    // Written only after a successful read, so an error leaves the entry unchanged.
    entry->llValue[0] = value;
    return NsSDK::SDKErr_OK;
}
