#pragma once
// The F-number 0x5007 (hundredths), set and get unchanged; its changed-property converter.
#include <vector>

#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"

class CCameraParamFNumber : public CCameraParamForSetInt, public CParamForGetInt {
public:
    static constexpr unsigned short PROP_FNUMBER = 0x5007;

    CCameraParamFNumber(int apiCode, RSDK_HANDLE hCamera)
        : CParam(apiCode, hCamera, PROP_FNUMBER, KTL_PTP_DATA_TYPE_UINT16),
          CCameraParamForSetInt(apiCode, hCamera, PROP_FNUMBER, KTL_PTP_DATA_TYPE_UINT16),
          CParamForGetInt(apiCode, hCamera, PROP_FNUMBER, KTL_PTP_DATA_TYPE_UINT16)
    {
    }

    // Takes the list's last 0x5007 entry out: values[0] its value. No entry: nothing written, 0.
    static NsSDK::SDKErr DevPropToApiParam(RSDK_HANDLE hCamera, std::vector<PropData>& list, RSDK_PROPERTY* entry);
};
