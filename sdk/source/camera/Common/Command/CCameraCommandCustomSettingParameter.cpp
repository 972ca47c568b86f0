/*
 * Writes or reads one custom setting slot as a series of separate property operations driven by
 * tblSettings, whose row number is also the index into the caller's block and result words.
 * CheckParameter has to run first, because it derives the slot and the apply flag from the packed
 * argument. The slot is selected on the camera before its name and values are touched, as the same
 * property codes serve whichever slot is selected. A failed selection or name ends the command,
 * while a failed value is only recorded in its result word and the loop goes on.
 */
#include "camera/Common/Command/CCameraCommandCustomSettingParameter.h"

#include <cstring>
#include <string>

#include "Framework/Param/CParamForGetStr.h"
#include "Framework/Param/CParamForSetStr.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"
#include "sdk/RSDKAPI.h"
#include "sdk/RSDKSettingsAPI.h"

using NsSDK::SDKErr;

namespace {
constexpr KTL_PTP_DATA_TYPE U16 = KTL_PTP_DATA_TYPE_UINT16;
constexpr KTL_PTP_DATA_TYPE I16 = KTL_PTP_DATA_TYPE_INT16;
constexpr int kTraceGroup = 5;
}  // namespace

// The rows must follow the order of the block's members from ImageSize on, because BlockValues
// treats them as an array. A new row also needs a new VALUE_COUNT, an entry in tblVisitOrder and a
// matching block member.
const CCameraCommandCustomSettingParameter::SettingProperty CCameraCommandCustomSettingParameter::tblSettings[] = {
    {"ImageSize", 0xD18E, 0xD1A5, U16},
    {"ImageQuality", 0xD18F, 0xD018, U16},
    {"DynamicRange", 0xD190, 0xD007, U16},
    {"WideDynamicRange", 0xD191, 0xD02E, U16},
    {"LookMode", 0xD192, 0xD001, U16},
    {"BlackImageTone", 0xD193, 0xD104, I16},
    {"lMonochromaticColor_RG", 0xD194, 0xD031, I16},
    {"GrainEffect", 0xD195, 0xD023, U16},
    {"HueDepthEffect", 0xD196, 0xD029, U16},
    {"HueDepthBlue", 0xD197, 0xD030, U16},
    {"SmoothSkinEffect", 0xD198, 0xD189, U16},
    {"WhiteBalance", 0xD199, 0x5005, U16},
    {"WBShift_R", 0xD19A, 0xD00B, I16},
    {"WBShift_B", 0xD19B, 0xD00C, I16},
    {"WBColorTemp", 0xD19C, 0xD017, U16},
    {"HighLightTone", 0xD19D, 0xD320, I16},
    {"ShadowTone", 0xD19E, 0xD321, I16},
    {"ColorMode", 0xD19F, 0xD008, I16},
    {"Sharpness", 0xD1A0, 0x5015, I16},
    {"NoiseReduction", 0xD1A1, 0xD01C, U16},
    {"Clarity", 0xD1A2, 0xD032, I16},
    {"LensOptMode", 0xD1A3, 0xD34D, U16},
    {"ColorSpace", 0xD1A4, 0xD00A, U16},
};

// The colour temperature is sent before the white-balance shifts.
const int CCameraCommandCustomSettingParameter::tblVisitOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                                   14, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22};

// A set accepts a slot, the apply bit or both, while a get needs a slot. For a set, 0x8003 means
// slot 3 plus apply, 0x8000 means apply alone with m_lSlot left at 0, and 0x0008 is refused
// because the slots end at 7.
SDKErr CCameraCommandCustomSettingParameter::CheckParameter()
{
    const long slot = m_lCustomSetting & SLOT_MASK;
    const bool validSlot = slot >= 1 && slot <= SLOT_COUNT;
    switch (GetApiNumber()) {
    case API_GET:
        if (!validSlot)
            return NsSDK::SDKErr_OUTOFRANGE;
        m_lSlot = slot;
        break;
    case API_SET:
        if (validSlot)
            m_lSlot = slot;
        if ((m_lCustomSetting & APPLY_CURRENT_BIT) != 0)
            m_lApplyCurrent = 1;
        if (!validSlot && m_lApplyCurrent == 0)
            return NsSDK::SDKErr_OUTOFRANGE;
        break;
    // An unknown api number passes here and is refused by CommandExec.
    default: return NsSDK::SDKErr_OK;
    }
    if (m_pName == nullptr || m_pBlock == nullptr || m_plResults == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandCustomSettingParameter::CommandExec(CSDKAPI&, CPTPCommand&)
{
    switch (GetApiNumber()) {
    case API_SET: return Exec_SetCustomSettingParameter();
    case API_GET: return Exec_GetCustomSettingParameter();
    default: return NsSDK::SDKErr_UNKNOWNDEVICE;
    }
}

// Indexing from ImageSize works only while the 23 values lie next to each other as std::int64_t
// with no other member between them.
std::int64_t* CCameraCommandCustomSettingParameter::BlockValues() { return &m_pBlock->ImageSize; }

SDKErr CCameraCommandCustomSettingParameter::SetInt(unsigned short code, KTL_PTP_DATA_TYPE type, long value)
{
    CCameraParamForSetInt param(GetApiNumber(), m_hCamera, code, type);
    param.SetApiParam(value);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    return param.SetParamFunc();
}

SDKErr CCameraCommandCustomSettingParameter::SetName()
{
    CParamForSetStr param(GetApiNumber(), m_hCamera, PROP_SLOT_NAME, KTL_PTP_DATA_TYPE_STR);
    param.SetApiParam(m_pName);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    return param.SetParamFunc();
}

SDKErr CCameraCommandCustomSettingParameter::GetName()
{
    CParamForGetStr param(GetApiNumber(), m_hCamera, PROP_SLOT_NAME, KTL_PTP_DATA_TYPE_STR);
    param.GetApiParam(m_pName, NAME_SIZE);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    SDKErr e = param.GetParamFunc();
    m_pName[NAME_SIZE - 1] = '\0';  // a name of the buffer's full length stays a text
    return e;
}

void CCameraCommandCustomSettingParameter::TraceResults(const char* step, const std::int64_t* results)
{
    // With five values to a line, 23 values make five lines, the last holding three. The field
    // names become part of the format string, so they must not contain a percent sign.
    for (int first = 0; first < VALUE_COUNT; first += kTraceGroup) {
        std::string format = std::string("  CCameraCommandCustomSettingParameter::") + step + "() result(";
        std::string values;
        for (int i = first; i < first + kTraceGroup && i < VALUE_COUNT; ++i) {
            format += std::string(i == first ? " " : ", ") + tblSettings[i].field;
            values += (i == first ? "" : ",") + std::to_string(results[i]);
        }
        format += ")=%s";
        DEBUG_LOG_PRINTF(format.c_str(), values.c_str());
    }
}

SDKErr CCameraCommandCustomSettingParameter::Exec_SetCustomSettingParameter()
{
    // A set needs room for 46 result words: 0 to 22 for the slot and 23 to 45 for the current
    // settings. Both halves are cleared even when only one is used, so a zero can mean success or
    // not attempted.
    std::memset(m_plResults, 0, sizeof(std::int64_t) * VALUE_COUNT * 2);
    const std::int64_t* values = BlockValues();
    if (m_lSlot != 0) {
        if (SDKErr e = SetInt(PROP_SLOT_SELECT, KTL_PTP_DATA_TYPE_UINT16, m_lSlot))
            return e;
        if (SDKErr e = SetName())
            return e;
        for (int index : tblVisitOrder)
            m_plResults[index] = SetInt(tblSettings[index].slotCode, tblSettings[index].type, values[index]);
        TraceResults("Exec_SetCustomSettingParameter", m_plResults);
    }
    if (m_lApplyCurrent != 0) {
        // The same block values go out again, this time to the current settings. WhiteBalance, at
        // index 11, reports in word 23 + 11 = 34.
        for (int index : tblVisitOrder)
            m_plResults[VALUE_COUNT + index] = SetInt(tblSettings[index].currentCode, tblSettings[index].type,
                                                      values[index]);
        TraceResults("Exec_SetCustomSettingParameter", m_plResults + VALUE_COUNT);
    }
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandCustomSettingParameter::Exec_GetCustomSettingParameter()
{
    // A get clears and fills only the first 23 result words, half of what a set needs.
    std::memset(m_plResults, 0, sizeof(std::int64_t) * VALUE_COUNT);
    // Covers a call made without a successful CheckParameter, which would leave the slot at 0.
    if (m_lSlot == 0)
        return NsSDK::SDKErr_OUTOFRANGE;
    if (SDKErr e = SetInt(PROP_SLOT_SELECT, KTL_PTP_DATA_TYPE_UINT16, m_lSlot))
        return e;
    if (SDKErr e = GetName())
        return e;
    std::int64_t* values = BlockValues();
    for (int index : tblVisitOrder) {
        long value = 0;
        const SDKErr e = GetDevicePropInt(tblSettings[index].slotCode, tblSettings[index].type, &value);
        m_plResults[index] = e;
        // A value that could not be read leaves the caller's block entry as it was, so the result
        // word must be checked before the entry is used.
        if (e == NsSDK::SDKErr_OK)
            values[index] = value;
    }
    TraceResults("Exec_GetCustomSettingParameter", m_plResults);
    return NsSDK::SDKErr_OK;
}
