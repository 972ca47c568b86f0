/*
 * Reads the battery state from two device properties, a packed integer for the levels and a
 * comma-separated text for the ratios, and spreads them over eight output pointers. CommandExec
 * writes straight to the caller's pointers, while DevPropToApiParam aims a temporary command at a
 * local array and copies that into a property record. Both store the levels before the ratios, so
 * an error in the text leaves levels already written behind the pointers.
 */
#include "camera/Common/Command/CCameraCommandCheckBatteryInfo.h"

#include "Framework/Param/CParamForGetStr.h"

using NsSDK::SDKErr;

CCameraCommandCheckBatteryInfo::CCameraCommandCheckBatteryInfo(RSDK_HANDLE hCamera, long* const (&outputs)[8])
    : CCommand(API_CHECK_BATTERY_INFO, hCamera)
{
    // Only the pointers are copied: the array may go away, but the longs they point to must
    // outlive the command.
    for (int i = 0; i < 8; ++i)
        m_pOut[i] = outputs[i];
}

SDKErr CCameraCommandCheckBatteryInfo::CheckParameter()
{
    if (SDKErr e = CCommand::CheckParameter())
        return e;
    for (long* out : m_pOut)
        if (out == nullptr)
            return NsSDK::SDKErr_INVALIDPARAM;
    return NsSDK::SDKErr_OK;
}

// Takes one byte per output, lowest first: 0x04030201 stores 1 for the body, 2 and 3 for the grips
// and 4 for the second body.
void CCameraCommandCheckBatteryInfo::StoreLevels(long value)
{
    *m_pOut[BODY_INFO] = value & 0xFF;
    *m_pOut[GRIP_INFO] = (value >> 8) & 0xFF;
    *m_pOut[GRIP2_INFO] = (value >> 16) & 0xFF;
    *m_pOut[BODY2_INFO] = (value >> 24) & 0xFF;
}

SDKErr CCameraCommandCheckBatteryInfo::ReadRatios()
{
    CParamForGetStr param(GetApiNumber(), m_hCamera, PROP_BATTERY_RATIO, KTL_PTP_DATA_TYPE_STR);
    param.GetApiParam(m_szText, static_cast<int>(m_dwTextSize));
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    if (SDKErr e = param.GetParamFunc())
        return e;
    // A text that fills the buffer still ends inside it, which the field parsing below relies on.
    m_szText[m_dwTextSize - 1] = '\0';
    CToolString tool;
    char field[CToolString::TEXT_FIELD_SIZE];
    const int ratios[] = {BODY_RATIO, GRIP_RATIO, GRIP2_RATIO};
    // The first three fields are required, and a missing one stops the read with the earlier
    // ratios already stored. The fourth is optional and counts as 0.
    for (unsigned int i = 0; i < 3; ++i) {
        if (tool.GetField(m_szText, ',', i, field, sizeof field) == 0)
            return NsSDK::SDKErr_OUTOFRANGE;
        *m_pOut[ratios[i]] = tool.StrToUInt(field);
    }
    *m_pOut[BODY2_RATIO] = tool.GetField(m_szText, ',', 3, field, sizeof field) != 0 ? tool.StrToUInt(field) : 0;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandCheckBatteryInfo::CommandExec(CSDKAPI&, CPTPCommand&)
{
    long levels = 0;
    if (SDKErr e = GetDevicePropInt(PROP_BATTERY_INFO, KTL_PTP_DATA_TYPE_UINT32, &levels))
        return e;
    StoreLevels(levels);
    return ReadRatios();
}

SDKErr CCameraCommandCheckBatteryInfo::DevPropToApiParam(RSDK_HANDLE hCamera, std::vector<PropData>& list,
                                                         RSDK_PROPERTY* entry)
{
    long values[8] = {};
    long* const outputs[8] = {&values[0], &values[1], &values[2], &values[3],
                              &values[4], &values[5], &values[6], &values[7]};
    CCameraCommandCheckBatteryInfo command(hCamera, outputs);
    if (SDKErr e = command.InitializeCommonAPI(nullptr))
        return e;
    bool fromList = false;
    long levels = 0;
    // Walking backwards keeps the indexes still to be visited valid after an erase.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].wPropCode == PROP_BATTERY_INFO) {
            levels = static_cast<std::uint32_t>(list[i].lValue);
            fromList = true;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!fromList)
        if (SDKErr e = command.GetDevicePropInt(PROP_BATTERY_INFO, KTL_PTP_DATA_TYPE_UINT32, &levels))
            return e;
    command.StoreLevels(levels);
    if (SDKErr e = command.ReadRatios())
        return e;
    // values is indexed by the enum, so this table alone fixes the layout of the report.
    const int order[8] = {BODY_INFO,  GRIP_INFO,   GRIP2_INFO, BODY_RATIO,
                          GRIP_RATIO, GRIP2_RATIO, BODY2_INFO, BODY2_RATIO};
    for (int i = 0; i < 8; ++i)
        entry->llValue[i] = values[order[i]];
    return NsSDK::SDKErr_OK;
}
