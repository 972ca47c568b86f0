// The functions that RSDK_APICode2APIInfo names: one export per served API code, each passing its code on to
// the body of its shape.
#include "CapabilityCalls.h"
#include "ClockCalls.h"
#include "CopyrightCalls.h"
#include "FocusSlotCalls.h"
#include "IndexedCalls.h"
#include "LiveView.h"
#include "ModuleExport.h"
#include "PropertyCalls.h"
#include "RecordCalls.h"
#include "StatusCalls.h"
#include "ValuePairCalls.h"

using namespace ombrix::module;

// The parameters and arguments of a handled call's function, by its argument count.
#define MD_PARAMS_0
// Each list opens with its own comma because it follows the camera parameter directly: count 2
// gives "camera , long a0, long a1", while count 0 adds nothing and leaves the camera alone.
#define MD_PARAMS_1 , long a0
#define MD_PARAMS_2 MD_PARAMS_1, long a1
#define MD_PARAMS_3 MD_PARAMS_2, long a2
#define MD_PARAMS_4 MD_PARAMS_3, long a3
#define MD_PARAMS_5 MD_PARAMS_4, long a4
#define MD_PARAMS_6 MD_PARAMS_5, long a5
#define MD_PARAMS_7 MD_PARAMS_6, long a6
#define MD_PARAMS_8 MD_PARAMS_7, long a7
#define MD_PARAMS_9 MD_PARAMS_8, long a8
#define MD_PARAMS_10 MD_PARAMS_9, long a9
// A single zero stands in for no arguments, since an array needs at least one element. The count
// passed beside it is still 0, so CallArgs::value answers 0 without reading the array.
#define MD_ARGS_0 0
#define MD_ARGS_1 a0
#define MD_ARGS_2 MD_ARGS_1, a1
#define MD_ARGS_3 MD_ARGS_2, a2
#define MD_ARGS_4 MD_ARGS_3, a3
#define MD_ARGS_5 MD_ARGS_4, a4
#define MD_ARGS_6 MD_ARGS_5, a5
#define MD_ARGS_7 MD_ARGS_6, a6
#define MD_ARGS_8 MD_ARGS_7, a7
#define MD_ARGS_9 MD_ARGS_8, a8
#define MD_ARGS_10 MD_ARGS_9, a9
// The count is pasted onto the macro names, so a table line must give it as a plain literal from 0
// to 10. The words live on this function's stack: a handler may use its CallArgs during the call
// but must not keep the pointer. The exports have C linkage and cannot be overloaded, so two lines
// need different function names even when their counts differ.
#define MD_CALL(api, function, count, description, handler)                                                            \
    MODULE_EXPORT long function(RSDK_HANDLE camera MD_PARAMS_##count)                                                  \
    {                                                                                                                  \
        const long words[] = {MD_ARGS_##count};                                                                        \
        return handler(api, camera, CallArgs{words, count});                                                           \
    }

// The value is the address of the caller's long, which getValue turns back into a pointer.
#define MD_GET(api, name)                                                                                              \
    MODULE_EXPORT long MDGet##name(RSDK_HANDLE camera, long value) { return getValue(api, camera, value); }
// Unlike in the getter, the value is the setting itself and not an address.
#define MD_SET(api, name)                                                                                              \
    MODULE_EXPORT long MDSet##name(RSDK_HANDLE camera, long value) { return setValue(api, camera, value); }
// Both arguments are addresses; a list of 0 asks for the total alone.
#define MD_CAP(api, name)                                                                                              \
    MODULE_EXPORT long MDCap##name(RSDK_HANDLE camera, long count, long list)                                          \
    {                                                                                                                  \
        return capValues(api, camera, count, list);                                                                    \
    }
// No size travels with the buffer: getText may write up to kTextSize bytes, terminator included.
#define MD_GET_TEXT(api, name)                                                                                         \
    MODULE_EXPORT long MDGetText##name(RSDK_HANDLE camera, long buffer) { return getText(api, camera, buffer); }
// The text is the address of a terminated string.
#define MD_SET_TEXT(api, name)                                                                                         \
    MODULE_EXPORT long MDSetText##name(RSDK_HANDLE camera, long text) { return setText(api, camera, text); }
// With no argument besides the camera, the API code alone tells start from stop.
#define MD_ACTION(api, name)                                                                                           \
    MODULE_EXPORT long MDAction##name(RSDK_HANDLE camera) { return liveViewAction(api, camera); }
// The code is not passed on, because a frame is read by one operation whatever the code.
#define MD_GET_FRAME(api, name)                                                                                        \
    MODULE_EXPORT long MDGetFrame##name(RSDK_HANDLE camera, long size, long buffer)                                    \
    {                                                                                                                  \
        return readLiveViewFrame(camera, size, buffer);                                                                \
    }
#include "ServedCodes.def"
