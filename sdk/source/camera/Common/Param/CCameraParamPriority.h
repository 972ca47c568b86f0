/*
 * Binds one 16-bit property to the set, get and capability roles, with no conversion of its own.
 * CParam is a virtual base shared by the three roles, so the initializer here settles its code and
 * type; the role initializers repeat the same values.
 */
#pragma once
// The priority mode 0xD207 (camera or computer in control): capabilities, set and get, values unchanged.
#include "Framework/Param/CParamForGetCapsInt.h"
#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"

class CCameraParamPriority : public CCameraParamForSetInt, public CParamForGetInt, public CParamForGetCapsInt {
public:
    static constexpr unsigned short PROP_PRIORITY_MODE = 0xD207;

    CCameraParamPriority(int apiCode, RSDK_HANDLE hCamera)
        : CParam(apiCode, hCamera, PROP_PRIORITY_MODE, KTL_PTP_DATA_TYPE_UINT16),
          CCameraParamForSetInt(apiCode, hCamera, PROP_PRIORITY_MODE, KTL_PTP_DATA_TYPE_UINT16),
          CParamForGetInt(apiCode, hCamera, PROP_PRIORITY_MODE, KTL_PTP_DATA_TYPE_UINT16),
          CParamForGetCapsInt(apiCode, hCamera, PROP_PRIORITY_MODE, KTL_PTP_DATA_TYPE_UINT16)
    {
    }
};
