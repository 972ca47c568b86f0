#pragma once
// The shutter speed 0x500D with its bulb marker: the camera's 0xFFFFFFFF is the caller's -1 with extension bit 1.
#include <vector>

#include "Framework/Param/CParamForGetCapsInt.h"
#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"

class CCameraParamExposureTime : public CCameraParamForSetInt, public CParamForGetInt, public CParamForGetCapsInt {
public:
    static constexpr unsigned short PROP_EXPOSURE_TIME = 0x500D;
    static constexpr std::uint32_t BULB = 0xFFFFFFFF;

    CCameraParamExposureTime(int apiCode, RSDK_HANDLE hCamera)
        : CParam(apiCode, hCamera, PROP_EXPOSURE_TIME, KTL_PTP_DATA_TYPE_UINT32),
          CCameraParamForSetInt(apiCode, hCamera, PROP_EXPOSURE_TIME, KTL_PTP_DATA_TYPE_UINT32),
          CParamForGetInt(apiCode, hCamera, PROP_EXPOSURE_TIME, KTL_PTP_DATA_TYPE_UINT32),
          CParamForGetCapsInt(apiCode, hCamera, PROP_EXPOSURE_TIME, KTL_PTP_DATA_TYPE_UINT32)
    {
    }

    // The single-argument forms of the roles stay callable beside the two-argument ones.
    using CParamForGetCapsInt::GetApiCapsBuffer;
    using CParamForGetInt::GetApiParam;
    using CParamForSetInt::SetApiParam;

    void SetApiParam(long value, long extensionBit)
    {
        CParamForSetInt::SetApiParam(value);
        m_llExtensionBit = extensionBit;
    }
    void GetApiParam(long* value, long* extensionBit)
    {
        CParamForGetInt::GetApiParam(value);
        m_plExtensionBit = extensionBit;
    }
    void GetApiCapsBuffer(long* list, long* count, long* bulbCapable)
    {
        CParamForGetCapsInt::GetApiCapsBuffer(list, count);
        m_plBulbCapable = bulbCapable;
    }

    NsSDK::SDKErr SetFunc_BeforeSetParam() override;
    NsSDK::SDKErr GetFunc_BeforeGetParam() override;
    NsSDK::SDKErr GetFunc_AfterGetParam() override;
    unsigned int GetFunc_ReceiveSize() override { return 0; }
    int GetFunc_ReturnValue(NsSDK::SDKErr e) override;
    int GetCapsFunc_ReturnValue(NsSDK::SDKErr e) override;

    // Takes the list's last 0x500D entry out: values[0] the speed, values[1] 1 for bulb. No entry: nothing, 0.
    static NsSDK::SDKErr DevPropToApiParam(RSDK_HANDLE hCamera, std::vector<PropData>& list, RSDK_PROPERTY* entry);

private:
    std::int64_t m_llExtensionBit = 0;
    long* m_plExtensionBit = nullptr;
    long* m_plBulbCapable = nullptr;
};
