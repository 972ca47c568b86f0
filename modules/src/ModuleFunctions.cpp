// The functions that RSDK_APICode2APIInfo names: one export per served API code, each passing its code on to
// the body of its shape.
#include "LiveView.h"
#include "ModuleExport.h"
#include "PropertyCalls.h"

using namespace ombrix::module;

#define MD_GET(api, name) \
    MODULE_EXPORT long MDGet##name(RSDK_HANDLE camera, long value) { return getValue(api, camera, value); }
#define MD_SET(api, name) \
    MODULE_EXPORT long MDSet##name(RSDK_HANDLE camera, long value) { return setValue(api, camera, value); }
#define MD_CAP(api, name)                                                     \
    MODULE_EXPORT long MDCap##name(RSDK_HANDLE camera, long count, long list) \
    {                                                                         \
        return capValues(api, camera, count, list);                           \
    }
#define MD_GET_TEXT(api, name) \
    MODULE_EXPORT long MDGetText##name(RSDK_HANDLE camera, long buffer) { return getText(api, camera, buffer); }
#define MD_SET_TEXT(api, name) \
    MODULE_EXPORT long MDSetText##name(RSDK_HANDLE camera, long text) { return setText(api, camera, text); }
#define MD_ACTION(api, name) \
    MODULE_EXPORT long MDAction##name(RSDK_HANDLE camera) { return liveViewAction(api, camera); }
#define MD_GET_FRAME(api, name)                                                    \
    MODULE_EXPORT long MDGetFrame##name(RSDK_HANDLE camera, long size, long buffer) \
    {                                                                              \
        return readLiveViewFrame(camera, size, buffer);                            \
    }
#include "ServedCodes.def"
