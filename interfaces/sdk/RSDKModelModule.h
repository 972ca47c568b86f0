#pragma once
// The entry points of a model-dependent module ("<name>API.bundle"), as the SDK resolves them by name. C linkage;
// every result is a long. RSDK_InitByRSDK and RSDK_ExitByRSDK are required, the others optional.
#include <vector>

#include "sdk/RSDKTypes.h"

class CSDKAPI;  // opaque to the module

// Called once the camera is open and its handle bound; the module may use the handle with any export until the
// close. The result is not examined.
typedef long (*RSDK_InitByRSDK_t)(RSDK_HANDLE hCamera, CSDKAPI* pSDK);
// Called by the close before the PTP session ends. The result is not examined.
typedef long (*RSDK_ExitByRSDK_t)(RSDK_HANDLE hCamera, CSDKAPI* pSDK);
// 0 when the module serves lAPICode: pAPIName (256 bytes) receives the name of the module function that serves
// it, *plAPIParam its count of long arguments (0-10), pParamInfo (256 bytes) its description, whose first
// character is the kind: 'C' capabilities, 'G' get, 'S' or 'A' set. A served function has the form
// long f(RSDK_HANDLE hCamera, long a1, ..., long an).
typedef long (*RSDK_APICode2APIInfo_t)(long lAPICode, char* pAPIName, long* plAPIParam, char* pParamInfo);
// Per recorded change: *ppOut := NULL to let the SDK record the change as it is, or a list of entries ending in an
// entry of code 0 that the SDK records instead. Called once more with NULL handle and change so that the module
// can release the list it returned.
typedef long (*RSDK_PropChangedNotify_t)(RSDK_HANDLE hCamera, PropData* pChanged, PropData** ppOut);
// Adds the module's entries to a record the SDK cleared, from the changes the SDK did not convert itself.
typedef long (*RSDK_GetChangedProperty_t)(RSDK_HANDLE hCamera, std::vector<PropData>* pChanges,
                                          RSDK_CHANGEDPROPERTY* pOut);
