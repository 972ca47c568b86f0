#pragma once
// The exposure compensation (0x5010 stills, 0xD243 movies): the caller counts thirds of a stop, the camera
// hundredths with the thirds written as 33 and 67.
#include <vector>

#include "Framework/Param/CParamForGetCapsInt.h"
#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"

class CCameraParamExposureBias : public CCameraParamForSetInt, public CParamForGetInt, public CParamForGetCapsInt {
public:
    static constexpr unsigned short PROP_EXPOSURE_BIAS = 0x5010;
    static constexpr unsigned short PROP_MOVIE_EXPOSURE_BIAS = 0xD243;
    static constexpr long API_VALUE_MAX = 150;

    CCameraParamExposureBias(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode)
        : CParam(apiCode, hCamera, propCode, KTL_PTP_DATA_TYPE_INT16),
          CCameraParamForSetInt(apiCode, hCamera, propCode, KTL_PTP_DATA_TYPE_INT16),
          CParamForGetInt(apiCode, hCamera, propCode, KTL_PTP_DATA_TYPE_INT16),
          CParamForGetCapsInt(apiCode, hCamera, propCode, KTL_PTP_DATA_TYPE_INT16)
    {
    }

    NsSDK::SDKErr SetFunc_BeforeSetParam() override;
    NsSDK::SDKErr GetFunc_AfterGetParam() override;
    unsigned int GetFunc_ReceiveSize() override { return 0; }
    int GetCapsFunc_ReturnValue(NsSDK::SDKErr e) override;

    // Camera hundredths to thirds; false for a value that is not a whole number of thirds within the range.
    static bool ToThirds(std::int32_t device, long* thirds);
    static std::int32_t ToHundredths(long thirds);

    // Takes the list's last 0x5010 entry out: values[0] in thirds (5100 or more: SDKErr 21; not thirds: 5).
    static NsSDK::SDKErr DevPropToApiParam(RSDK_HANDLE hCamera, std::vector<PropData>& list, RSDK_PROPERTY* entry);
};
