/*
 * Declares the paired start and stop steps; CommandExec stays abstract for a derived class.
 */
#pragma once
#include "Framework/Command/CCommand.h"

class CGetErrorNumber;

// Initialises and finalises one SDK instance.
class CCommandInitExit : public CCommand {
public:
    explicit CCommandInitExit(int apiCode) : CCommand(apiCode, nullptr) {}

    NsSDK::SDKErr CheckParameter() override { return NsSDK::SDKErr_OK; }
    virtual NsSDK::SDKErr Init_SDK(CSDKAPI& instance, CPTPCommand& ptp);
    virtual NsSDK::SDKErr Exit_SDK(CSDKAPI& instance, CPTPCommand& ptp);
    // A null result makes Init_SDK throw SDKErr_INITFAILED.
    virtual CGetErrorNumber* CreateGetErrorNumberObj() { return nullptr; }
};
