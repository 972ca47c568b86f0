#pragma once
// The factory of platform tools that each SDK instance owns. The embedded tools stay owned by the factory; the
// created ones belong to the caller.
#include "Framework/Tool/CToolCriticalSection.h"
#include "Framework/Tool/CToolEvent.h"
#include "Framework/Tool/CToolExternalModule.h"
#include "Framework/Tool/CToolMemory.h"
#include "Framework/Tool/CToolMutex.h"
#include "Framework/Tool/CToolSDKInitExit.h"
#include "Framework/Tool/CToolString.h"
#include "Framework/Tool/CToolThread.h"
#include "Framework/Tool/CToolUtility.h"
#include "Framework/Tool/CToolWaitPTPEvent.h"

class CPlatformDependent {
public:
    virtual ~CPlatformDependent() = default;
    virtual CToolSDKInitExit* GetToolSDKInitExit() = 0;
    virtual CToolExternalModule* GetToolExternalModule() = 0;
    virtual CToolString* GetToolString() { return &m_toolString; }
    virtual CToolMutex* GetToolMutex() = 0;
    virtual CToolMemory* GetToolMemory() = 0;
    virtual CToolUtility* GetToolUtility() = 0;
    virtual CToolEvent* CreateToolEvent() = 0;
    virtual CToolCriticalSection* CreateToolCriticalSection() = 0;
    virtual CToolWaitPTPEvent* CreateToolWaitPTPEvent() = 0;
    virtual CToolThread* CreateToolThread() = 0;

private:
    CToolString m_toolString;
};
