/*
 * Takes one call's use of a camera's module and gives it back. The constructor copies the shared
 * pointer and asks BeginUse inside the handle callback; if the callback does not run, the state
 * stays NoHandle.
 */
#include "Framework/ModelDependent/CModelModuleUse.h"

#include "Framework/Common/CHandleData.h"
#include "Framework/ModelDependent/CModelDependentSDK.h"

CModelModuleUse::CModelModuleUse(RSDK_HANDLE hCamera)
{
    CHandleData::WithHandleData(hCamera, [this](CHandleData& data) {
        m_module = data.m_pModelDependentSDK;
        if (m_module == nullptr) {
            m_state = data.IsModelModuleRetired() ? State::Closing : State::NoModule;
        } else if (m_module->BeginUse()) {
            m_state = State::Used;
        } else {
            m_module.reset();
            m_state = State::Closing;
        }
    });
}

CModelModuleUse::~CModelModuleUse()
{
    // EndUse must precede the reset, which may destroy the module object.
    if (m_state == State::Used)
        m_module->EndUse();
    // Releasing the module outside the list of live handles: the last holder unloads it.
    m_module.reset();
}
