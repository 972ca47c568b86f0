#pragma once
#include <cstdint>

#include "Framework/Command/CCommand.h"

struct RSDK_CustomSettingParameter;

// One custom setting slot of the camera, written (and optionally applied to the current settings) or read one
// property at a time; the outcome of each property goes to the caller's result words.
class CCameraCommandCustomSettingParameter : public CCommand {
public:
    static constexpr int API_SET = 0x1388;
    static constexpr int API_GET = 0x1389;
    static constexpr unsigned short PROP_SLOT_SELECT = 0xD18C;
    static constexpr unsigned short PROP_SLOT_NAME = 0xD18D;
    static constexpr long SLOT_MASK = 0x7FFF;
    static constexpr long APPLY_CURRENT_BIT = 0x8000;
    static constexpr long SLOT_COUNT = 7;
    static constexpr int VALUE_COUNT = 23;
    static constexpr int NAME_SIZE = 256;

    struct SettingProperty {
        const char* field;
        unsigned short slotCode;
        unsigned short currentCode;
        KTL_PTP_DATA_TYPE type;  // the same for the slot and the current setting
    };
    static const SettingProperty tblSettings[VALUE_COUNT];
    // The order in which the properties are visited, by index into the block.
    static const int tblVisitOrder[VALUE_COUNT];

    CCameraCommandCustomSettingParameter(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    void SetParam(long customSetting, char* name, void* block, void* results)
    {
        m_lCustomSetting = customSetting;
        m_pName = name;
        m_pBlock = static_cast<RSDK_CustomSettingParameter*>(block);
        m_plResults = static_cast<std::int64_t*>(results);
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    NsSDK::SDKErr Exec_SetCustomSettingParameter();
    NsSDK::SDKErr Exec_GetCustomSettingParameter();

private:
    std::int64_t* BlockValues();
    NsSDK::SDKErr SetInt(unsigned short code, KTL_PTP_DATA_TYPE type, long value);
    NsSDK::SDKErr SetName();
    NsSDK::SDKErr GetName();
    void TraceResults(const char* step, const std::int64_t* results);

    long m_lCustomSetting = 0;
    long m_lApplyCurrent = 0;
    long m_lSlot = 0;
    char* m_pName = nullptr;
    RSDK_CustomSettingParameter* m_pBlock = nullptr;
    std::int64_t* m_plResults = nullptr;
};
