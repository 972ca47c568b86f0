#pragma once
#include "Framework/Command/CCommand.h"

// The hook that every call on an instance passes before its own steps; its time-out is the instance's command
// time-out.
class CCameraCommandApiPreProcess : public CCommand {
public:
    CCameraCommandApiPreProcess() : CCommand(0, nullptr) {}
    NsSDK::SDKErr CommandExec(CSDKAPI&, CPTPCommand&) override { return NsSDK::SDKErr_OK; }
};
