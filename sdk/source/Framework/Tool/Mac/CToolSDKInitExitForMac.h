#pragma once
#include "Framework/Tool/CToolSDKInitExit.h"

class CToolSDKInitExitForMac : public CToolSDKInitExit {
public:
    // instance NULL means pool entry 0; no instance gives false.
    bool RSDK_Init(void* instance) override;
    bool RSDK_Exit() override;
};
