#pragma once
// The dispatch step of the exports that serve an open camera: the operation runs on the instance of its handle
// (with no instance the export fails and records nothing).
#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommand.h"
#include "Framework/Param/CParamForGetCapsFunc.h"
#include "Framework/Param/CParamForGetFunc.h"
#include "Framework/Param/CParamForSetFunc.h"

namespace exportdispatch {

template <class Operation>
long Run(RSDK_HANDLE hCamera, Operation& operation, int (CSDKAPI::*dispatch)(Operation&))
{
    CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
    return instance == nullptr ? -1 : (instance->*dispatch)(operation);
}

inline long Command(RSDK_HANDLE h, CCommand& command) { return Run(h, command, &CSDKAPI::API_CommandExec); }
inline long Set(RSDK_HANDLE h, CParamForSetFunc& param) { return Run(h, param, &CSDKAPI::API_SetParamFunc); }
inline long Get(RSDK_HANDLE h, CParamForGetFunc& param) { return Run(h, param, &CSDKAPI::API_GetParamFunc); }
inline long Caps(RSDK_HANDLE h, CParamForGetCapsFunc& param) { return Run(h, param, &CSDKAPI::API_GetParamCapsFunc); }

}  // namespace exportdispatch
