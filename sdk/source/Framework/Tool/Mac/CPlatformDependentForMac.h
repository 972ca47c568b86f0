/*
 * Supplies the macOS tools in two ways. The Get methods hand out pointers to members, shared by
 * all callers and valid only as long as this object, so they must not be deleted. The Create
 * methods return separate objects that this class does not track.
 */
#pragma once
#include "Framework/CPlatformDependent.h"
#include "Framework/Tool/Mac/CToolExternalModuleForMac.h"
#include "Framework/Tool/Mac/CToolMemoryForMac.h"
#include "Framework/Tool/Mac/CToolMutexForMac.h"
#include "Framework/Tool/Mac/CToolSDKInitExitForMac.h"
#include "Framework/Tool/Mac/CToolUtilityForMac.h"

class CPlatformDependentForMac : public CPlatformDependent {
public:
    CToolSDKInitExit* GetToolSDKInitExit() override { return &m_sdkInitExit; }
    CToolExternalModule* GetToolExternalModule() override { return &m_externalModule; }
    CToolMutex* GetToolMutex() override { return &m_mutex; }
    /* Every caller shares this one tool, and it records a single block, so a second allocation
       replaces the record of the first. */
    CToolMemory* GetToolMemory() override { return &m_memory; }
    CToolUtility* GetToolUtility() override { return &m_utility; }
    CToolEvent* CreateToolEvent() override;
    CToolCriticalSection* CreateToolCriticalSection() override;
    CToolWaitPTPEvent* CreateToolWaitPTPEvent() override;
    CToolThread* CreateToolThread() override;

private:
    CToolSDKInitExitForMac m_sdkInitExit;
    CToolExternalModuleForMac m_externalModule;
    CToolMutexForMac m_mutex;
    CToolMemoryForMac m_memory;
    CToolUtilityForMac m_utility;
};
