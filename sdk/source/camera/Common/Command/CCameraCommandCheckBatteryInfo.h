#pragma once
// The battery states: the levels of body and grips in the four bytes of 0xD36A, the ratios in the comma
// fields of the text 0xD36B.
#include <vector>

#include "Framework/Command/CCommand.h"
#include "Framework/Tool/CToolString.h"

class CCameraCommandCheckBatteryInfo : public CCommand {
public:
    enum : int { API_CHECK_BATTERY_INFO = 0x1046 };
    static constexpr unsigned short PROP_BATTERY_INFO = 0xD36A;
    static constexpr unsigned short PROP_BATTERY_RATIO = 0xD36B;

    // outputs: the eight pointers in the order of RSDK_CheckBatteryInfo's arguments.
    CCameraCommandCheckBatteryInfo(RSDK_HANDLE hCamera, long* const (&outputs)[8]);

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    // The changed-property report of the battery: values 1, 2, 3, 7 the levels, 4, 5, 6, 8 the ratios; entries
    // of 0xD36A in the list are used (the earliest wins) and taken out.
    static NsSDK::SDKErr DevPropToApiParam(RSDK_HANDLE hCamera, std::vector<PropData>& list, RSDK_PROPERTY* entry);

private:
    enum { BODY_INFO, GRIP_INFO, GRIP2_INFO, BODY_RATIO, GRIP_RATIO, GRIP2_RATIO, BODY2_INFO, BODY2_RATIO };
    NsSDK::SDKErr ReadRatios();
    void StoreLevels(long value);

    long* m_pOut[8];
    char m_szText[CToolString::TEXT_FIELD_SIZE] = {};
    unsigned int m_dwTextSize = CToolString::TEXT_FIELD_SIZE;
};
