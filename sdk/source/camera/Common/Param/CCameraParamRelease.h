#pragma once
// The release modes 0xD208 as the caller sees them: two-step shutter modes gain the 0x104 entry in front, and
// three camera values are renamed.
#include "Framework/Param/CParamForGetCapsInt.h"

class CCameraParamRelease : public CParamForGetCapsInt {
public:
    static constexpr unsigned short PROP_RELEASE_MODE = 0xD208;

    CCameraParamRelease(int apiCode, RSDK_HANDLE hCamera)
        : CParam(apiCode, hCamera, PROP_RELEASE_MODE, KTL_PTP_DATA_TYPE_UINT16),
          CParamForGetCapsInt(apiCode, hCamera, PROP_RELEASE_MODE, KTL_PTP_DATA_TYPE_UINT16)
    {
    }

    int GetCapsFunc_ReturnValue(NsSDK::SDKErr e) override;
};
