#pragma once
// RSDK_GetChangedProperty: drains the camera's recorded changes into the exported record, one entry per setting
// with the API code of the RSDK_Get... export that reads it.
#include <cstddef>
#include <vector>

#include "Framework/Command/CCommand.h"

class CCameraCommandGetChangedProperty : public CCommand {
public:
    static constexpr int API_GET_CHANGED_PROPERTY = 0x1502;
    // The rows whose value is the recorded value itself.
    static constexpr unsigned int PLAIN_ROWS_MASK = 0x372;

    // Fills the record entry from the latest list entry of its property and removes the entries it consumed.
    using Converter = NsSDK::SDKErr (*)(RSDK_HANDLE hCamera, std::vector<PropData>& list, RSDK_PROPERTY* out);
    struct PropCodeRow {
        std::uint16_t wDevPropCode;
        std::uint16_t wReserved;
        std::uint32_t dwApiCode;
        Converter convert;
    };
    static const PropCodeRow TBL_PROP_CODE_LIST[11];

    CCameraCommandGetChangedProperty(RSDK_HANDLE hCamera, RSDK_CHANGEDPROPERTY* record)
        : CCommand(API_GET_CHANGED_PROPERTY, hCamera), m_pRecord(record)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    NsSDK::SDKErr DevPropListToApiParamList(std::vector<PropData>& list);

private:
    RSDK_CHANGEDPROPERTY* m_pRecord;
};
