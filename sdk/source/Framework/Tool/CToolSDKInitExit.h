#pragma once

// Run by each SDK instance's Init and Exit.
class CToolSDKInitExit {
public:
    virtual ~CToolSDKInitExit() = default;
    virtual bool RSDK_Init(void* instance) { return true; }
    virtual bool RSDK_Exit() { return true; }
};
