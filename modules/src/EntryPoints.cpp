// The five entry points the SDK binds in a model-dependent module.
#include <cstdio>
#include <vector>

#include "CameraRegistry.h"
#include "ModuleExport.h"
#include "ModuleRecords.h"
#include "SdkPropertyExports.h"
#include "ServedCode.h"

namespace om = ombrix::module;

namespace {

constexpr std::size_t kInfoSize = 256;

}  // namespace

// The camera is open: remember it with the SDK instance it is bound to, through which the module runs the
// operations the SDK has no export for. Nothing here calls the SDK, which is still inside its open.
MODULE_EXPORT long RSDK_InitByRSDK(RSDK_HANDLE hCamera, void* pSDK)
{
    if (hCamera == nullptr)
        return -1;
    om::CameraRegistry::instance().add(hCamera, pSDK);
    return 0;
}

// The camera is closing: forget it, and give the SDK bundle back once no camera is left.
MODULE_EXPORT long RSDK_ExitByRSDK(RSDK_HANDLE hCamera, void* /*pSDK*/)
{
    if (om::CameraRegistry::instance().remove(hCamera))
        om::SdkPropertyExports::instance().drop();
    return 0;
}

// 0 when the code is served: the function's name, its argument count and its parameter description, each
// written only where a buffer is given (names and descriptions into 256 bytes, always terminated).
MODULE_EXPORT long RSDK_APICode2APIInfo(long lAPICode, char* pAPIName, long* plAPIParam, char* pParamInfo)
{
    const om::ServedCode* served = om::findServedCode(lAPICode);
    if (served == nullptr)
        return -1;
    if (pAPIName != nullptr)
        std::snprintf(pAPIName, kInfoSize, "%s", served->function);
    if (plAPIParam != nullptr)
        *plAPIParam = served->argumentCount;
    if (pParamInfo != nullptr)
        std::snprintf(pParamInfo, kInfoSize, "%s", served->parameterDescription);
    return 0;
}

// Passes each change through as a one-entry list (ended by a code-0 entry) that the SDK records in its place;
// the SDK's second call, without camera and change, gives the list back.
MODULE_EXPORT long RSDK_PropChangedNotify(RSDK_HANDLE hCamera, om::PropData* pChanged, om::PropData** ppOut)
{
    if (ppOut == nullptr)
        return 0;
    if (hCamera == nullptr && pChanged == nullptr) {
        delete[] * ppOut;
        *ppOut = nullptr;
        return 0;
    }
    *ppOut = nullptr;
    if (pChanged == nullptr || pChanged->wPropCode == 0)
        return 0;  // a code-0 change cannot travel in a list: the SDK records it itself
    *ppOut = new om::PropData[2]{*pChanged, om::PropData{}};
    return 0;
}

// Reports the changes the SDK's own table left, for each property the module reads with a get code: that
// code and the value, as the get would give it. The SDK cleared the record; at most its room is written.
MODULE_EXPORT long RSDK_GetChangedProperty(RSDK_HANDLE hCamera, std::vector<om::PropData>* pChanges,
                                           om::ChangedPropertyRecord* pOut)
{
    if (pOut == nullptr)
        return -1;
    if (pChanges == nullptr)
        return 0;
    std::uint16_t n = 0;
    for (const om::PropData& change : *pChanges) {
        if (n == om::kChangedPropertyRoom)
            break;
        const auto code = om::getCodeOfProperty(change.wPropCode);
        if (!code)
            continue;
        om::ChangedPropertyEntry& entry = pOut->Property[n++];
        entry.llApiCode = *code;
        entry.llValue[0] = change.lValue;
    }
    pOut->wCount = n;
    return 0;
}
