/*
 * Moves the last recorded F-number change into the caller's entry, which stays untouched when
 * there is none.
 */
#include "camera/Common/Param/CCameraParamFNumber.h"

#include "camera/Common/Param/CCameraParamChangedEntry.h"

NsSDK::SDKErr CCameraParamFNumber::DevPropToApiParam(RSDK_HANDLE, std::vector<PropData>& list, RSDK_PROPERTY* entry)
{
    if (auto value = TakeLastChange(list, PROP_FNUMBER))
        entry->llValue[0] = *value;
    return NsSDK::SDKErr_OK;
}
