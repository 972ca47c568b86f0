#pragma once
// One call's use of a camera's model-dependent module. It is taken from the live handle while the list of live
// handles is held, which is also how the close takes the module off the handle, so that a module found here stays
// loaded until the use ends; a handle whose close has begun gives no use.
#include <memory>

#include "sdk/RSDKTypes.h"

class CModelDependentSDK;

class CModelModuleUse {
public:
    enum class State {
        Used,      // the module is held for the call
        NoHandle,  // the handle is not (or no longer) live
        NoModule,  // the camera has no module
        Closing,   // the camera's close has begun: its module takes no call any more
    };

    explicit CModelModuleUse(RSDK_HANDLE hCamera);
    ~CModelModuleUse();
    CModelModuleUse(const CModelModuleUse&) = delete;
    CModelModuleUse& operator=(const CModelModuleUse&) = delete;

    State GetState() const { return m_state; }
    explicit operator bool() const { return m_state == State::Used; }
    CModelDependentSDK* operator->() const { return m_module.get(); }
    CModelDependentSDK* get() const { return m_module.get(); }

private:
    std::shared_ptr<CModelDependentSDK> m_module;
    State m_state = State::NoHandle;
};
