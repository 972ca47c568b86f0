/*
 * Binds one 16-bit property to the integer set and get roles. CParam is a virtual base, so the
 * initializer in this class, not those of the role classes, settles the property code.
 */
#pragma once
// The dynamic range 0xD007: set and get, values unchanged.
#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"

class CCameraParamDrangeMode : public CCameraParamForSetInt, public CParamForGetInt {
public:
    static constexpr unsigned short PROP_DYNAMIC_RANGE = 0xD007;

    CCameraParamDrangeMode(int apiCode, RSDK_HANDLE hCamera)
        : CParam(apiCode, hCamera, PROP_DYNAMIC_RANGE, KTL_PTP_DATA_TYPE_UINT16),
          CCameraParamForSetInt(apiCode, hCamera, PROP_DYNAMIC_RANGE, KTL_PTP_DATA_TYPE_UINT16),
          CParamForGetInt(apiCode, hCamera, PROP_DYNAMIC_RANGE, KTL_PTP_DATA_TYPE_UINT16)
    {
    }

    // Hands the result to the set role's own handling unchanged.
    int SetFunc_ReturnValue(NsSDK::SDKErr e) override { return CCameraParamForSetInt::SetFunc_ReturnValue(e); }
};
