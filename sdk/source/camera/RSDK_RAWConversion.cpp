// In-camera RAW conversion: the conversion settings block, the start of a conversion and the image-processor and
// RAW-compatibility codes.
#include "Framework/Param/CParamForGetStr.h"
#include "camera/Common/Command/CCameraCommandRAWSettings.h"
#include "camera/Common/Param/CCameraParamForSetInt.h"
#include "camera/ExportDispatch.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

namespace {

// Carries each RAW conversion call to the camera as a single command or property transfer. The
// settings block goes both ways through one command class, and the API code alone tells a write
// from a read. Starting a conversion is a write to a 16-bit property, while the three codes are
// string properties read into the caller's buffer. Each path builds its object on the stack, gives
// it the caller's arguments and then dispatches it, so the caller's memory must stay valid until
// the export returns.
constexpr int kApiConvertRAWImage = 0x1384;
constexpr int kApiGetIOPCode = 0x1385;
constexpr int kApiGetTetherRAWConditionCode = 0x1386;
constexpr int kApiGetTetherRawCompatibilityCode = 0x1387;
constexpr unsigned short kPropConvertRAW = 0xD183;
constexpr unsigned short kPropIOPCode = 0xD184;
constexpr unsigned short kPropTetherRAWCondition = 0xD186;
constexpr unsigned short kPropTetherRawCompatibility = 0xD187;
constexpr int kCodeSize = 256;

// pRAWSettings comes without a size, so the caller must supply a block as large as the command
// expects.
long runRAWSettings(int apiCode, RSDK_HANDLE hCamera, void* pRAWSettings)
{
    CCameraCommandRAWSettings command(apiCode, hCamera);
    command.SetParam(pRAWSettings);
    return exportdispatch::Command(hCamera, command);
}

// The caller passes no length, so out must have room for 256 characters even when the code is
// short: after a successful read the byte at index 255 is written whatever the length of the text.
long getCode(int apiCode, RSDK_HANDLE hCamera, unsigned short property, char* out)
{
    CParamForGetStr param(apiCode, hCamera, property, KTL_PTP_DATA_TYPE_STR);
    param.GetApiParam(out, kCodeSize);
    const long result = exportdispatch::Get(hCamera, param);
    if (result == 0)
        out[kCodeSize - 1] = '\0';  // a code of the buffer's full length stays a text
    return result;
}

}  // namespace

RSDK_EXPORT long RSDK_SetRAWSettings(RSDK_HANDLE hCamera, void* pRAWSettings)
{
    return RunExport([&] { return runRAWSettings(CCameraCommandRAWSettings::API_SET, hCamera, pRAWSettings); });
}

RSDK_EXPORT long RSDK_GetRAWSettings(RSDK_HANDLE hCamera, void* pRAWSettings)
{
    return RunExport([&] { return runRAWSettings(CCameraCommandRAWSettings::API_GET, hCamera, pRAWSettings); });
}

RSDK_EXPORT long RSDK_ConvertRAWImage(RSDK_HANDLE hCamera, long lQuality)
{
    return RunExport([&] {
        // lQuality becomes the value of the property; its range is not checked here.
        CCameraParamForSetInt param(kApiConvertRAWImage, hCamera, kPropConvertRAW, KTL_PTP_DATA_TYPE_UINT16);
        param.SetApiParam(lQuality);
        return exportdispatch::Set(hCamera, param);
    });
}

RSDK_EXPORT long RSDK_GetIOPCode(RSDK_HANDLE hCamera, char* pIOPCode)
{
    return RunExport([&] { return getCode(kApiGetIOPCode, hCamera, kPropIOPCode, pIOPCode); });
}

RSDK_EXPORT long RSDK_GetTetherRAWConditionCode(RSDK_HANDLE hCamera, char* pTetherRAWConditionCode)
{
    return RunExport([&] {
        return getCode(kApiGetTetherRAWConditionCode, hCamera, kPropTetherRAWCondition, pTetherRAWConditionCode);
    });
}

RSDK_EXPORT long RSDK_GetTetherRawCompatibilityCode(RSDK_HANDLE hCamera, char* pTetherRawCompatibilityCode)
{
    return RunExport([&] {
        return getCode(kApiGetTetherRawCompatibilityCode, hCamera, kPropTetherRawCompatibility,
                       pTetherRawCompatibilityCode);
    });
}
