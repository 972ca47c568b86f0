// RSDK_GetPropertyCaps, RSDK_SetPropertyValue and RSDK_GetPropertyValue: any device property by its code,
// integers (PTP types 1-6, values as long) and strings (0xFFFF, 256-byte buffers).
#include <algorithm>
#include <climits>

#include "Framework/CSDKAPI.h"
#include "Framework/Param/CParamForGetCapsInt.h"
#include "Framework/Param/CParamForGetCapsStr.h"
#include "Framework/Param/CParamForGetInt.h"
#include "Framework/Param/CParamForGetStr.h"
#include "Framework/Param/CParamForSetInt.h"
#include "Framework/Param/CParamForSetStr.h"
#include "camera/Common/Command/CCameraCommandCameraPropList.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

namespace {

constexpr int kApiGetPropertyCaps = 0x1511;
constexpr int kApiSetPropertyValue = 0x1512;
constexpr int kApiGetPropertyValue = 0x1513;
constexpr int kStringSize = 256;

// Keeps the low 16 bits, so a code that arrived sign-extended still works: -12265 and 0xD017 both
// give 0xD017.
unsigned short propertyOf(long code) { return static_cast<unsigned short>(code & 0xFFFF); }
// Passing through 32 bits drops the upper half where long has 64. The result is not checked here,
// so an unknown type reaches the parameter object as it is.
KTL_PTP_DATA_TYPE typeOf(long type) { return static_cast<KTL_PTP_DATA_TYPE>(static_cast<std::uint32_t>(type)); }

// A NULL value pointer, recorded like the parameter objects record their own argument errors.
long refuse(int apiCode, RSDK_HANDLE hCamera)
{
    // The call object must initialise before it can record anything. If that fails the result is a
    // plain -1, otherwise it is whatever SdkApiReturnValue gives for the invalid parameter.
    CCommonAPI call(apiCode, hCamera);
    if (call.InitializeCommonAPI(nullptr) != NsSDK::SDKErr_OK)
        return -1;
    return call.SdkApiReturnValue(NsSDK::SDKErr_INVALIDPARAM);
}

}  // namespace

RSDK_EXPORT long RSDK_GetPropertyCaps(RSDK_HANDLE hCamera, long lPropertyCode, long* peValueDataType, long* peValueType,
                                      long* pnValueCount, void* pValue)
{
    return RunExport([&]() -> long {
        // These three are dereferenced in this function, so they are checked before anything else.
        // pValue is only passed on and may reach the parameter object as null.
        if (peValueDataType == nullptr || peValueType == nullptr || pnValueCount == nullptr)
            return refuse(kApiGetPropertyCaps, hCamera);
        CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
        if (instance == nullptr)
            return -1;
        const KTL_PTP_DATA_TYPE type = typeOf(*peValueDataType);
        long result;
        if (type == KTL_PTP_DATA_TYPE_STR) {
            // The string form counts in 32 bits; the caller's long is read and written whole.
            int count = static_cast<int>(std::clamp<long>(*pnValueCount, INT_MIN, INT_MAX));
            // For strings pValue is an array of char pointers. The object is given the address of
            // the local count, so the count is copied back to the caller only after the call. A
            // caller's 5000000000 enters as 2147483647.
            CParamForGetCapsStr param(kApiGetPropertyCaps, hCamera, propertyOf(lPropertyCode), type);
            param.GetApiCapsBuffer(static_cast<char**>(pValue), &count);
            result = instance->API_GetParamCapsFunc(param);
            *peValueDataType = static_cast<std::uint32_t>(param.GetDataType());
            // The data type above is written back even when the call fails, but the form and the
            // count change only on success.
            if (result == 0) {
                *peValueType = param.GetFormFlag();
                *pnValueCount = count;
            }
        } else {
            CParamForGetCapsInt param(kApiGetPropertyCaps, hCamera, propertyOf(lPropertyCode), type);
            // The integer form works directly on the caller's count, with no local in between.
            param.GetApiCapsBuffer(static_cast<long*>(pValue), pnValueCount);
            result = instance->API_GetParamCapsFunc(param);
            *peValueDataType = static_cast<std::uint32_t>(param.GetDataType());
            if (result == 0) {
                *peValueType = param.GetFormFlag();
                // For a range the count is replaced by the step. This has to follow the call,
                // which was given the same pointer and could otherwise overwrite it.
                if (param.GetFormFlag() == KTL_PTP_PROP_FORM_RANGE)
                    *pnValueCount = param.GetStep();
            }
        }
        return result;
    });
}

RSDK_EXPORT long RSDK_SetPropertyValue(RSDK_HANDLE hCamera, long lPropertyCode, long eDataType, void* pValue)
{
    return RunExport([&]() -> long {
        if (pValue == nullptr)
            return refuse(kApiSetPropertyValue, hCamera);
        CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
        if (instance == nullptr)
            return -1;
        // The property list is singled out before the data type is looked at, so eDataType has no
        // effect for it and pValue goes to the command untyped.
        if (lPropertyCode == CCameraCommandCameraPropList::PROP_CAMERA_PROP_LIST)
            return CCameraCommandCameraPropList::Run(*instance, kApiSetPropertyValue, hCamera, pValue);
        const KTL_PTP_DATA_TYPE type = typeOf(eDataType);
        if (type == KTL_PTP_DATA_TYPE_STR) {
            CParamForSetStr param(kApiSetPropertyValue, hCamera, propertyOf(lPropertyCode), type);
            param.SetApiParam(static_cast<char*>(pValue));
            return instance->API_SetParamFunc(param);
        }
        CParamForSetInt param(kApiSetPropertyValue, hCamera, propertyOf(lPropertyCode), type);
        // A whole long is read whatever the PTP type, so the caller must point at a long even for
        // an 8-bit property.
        param.SetApiParam(*static_cast<long*>(pValue));
        return instance->API_SetParamFunc(param);
    });
}

RSDK_EXPORT long RSDK_GetPropertyValue(RSDK_HANDLE hCamera, long lPropertyCode, long eDataType, void* pValue)
{
    return RunExport([&]() -> long {
        if (pValue == nullptr)
            return refuse(kApiGetPropertyValue, hCamera);
        CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
        if (instance == nullptr)
            return -1;
        // The same command handles the list in both directions; the API code tells it which one is
        // wanted.
        if (lPropertyCode == CCameraCommandCameraPropList::PROP_CAMERA_PROP_LIST)
            return CCameraCommandCameraPropList::Run(*instance, kApiGetPropertyValue, hCamera, pValue);
        const KTL_PTP_DATA_TYPE type = typeOf(eDataType);
        if (type == KTL_PTP_DATA_TYPE_STR) {
            CParamForGetStr param(kApiGetPropertyValue, hCamera, propertyOf(lPropertyCode), type);
            // The export has no size argument, so the caller's buffer must hold 256 bytes whatever
            // the length of the string.
            param.GetApiParam(static_cast<char*>(pValue), kStringSize);
            return instance->API_GetParamFunc(param);
        }
        CParamForGetInt param(kApiGetPropertyValue, hCamera, propertyOf(lPropertyCode), type);
        // The destination is a long for each integer type, so a buffer of the property's own width
        // would be too small.
        param.GetApiParam(static_cast<long*>(pValue));
        return instance->API_GetParamFunc(param);
    });
}
