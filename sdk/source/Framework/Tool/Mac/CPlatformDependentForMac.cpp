/*
 * Makes the tools of which a caller may need several, one new object per call. Allocation does not
 * throw, so a null result means that memory ran out and callers must test for it. No pointer is
 * kept here, so releasing the object falls to the caller.
 */
#include "Framework/Tool/Mac/CPlatformDependentForMac.h"

#include <new>

#include "Framework/Tool/Mac/CToolCriticalSectionForMac.h"
#include "Framework/Tool/Mac/CToolEventForMac.h"
#include "Framework/Tool/Mac/CToolThreadForMac.h"
#include "Framework/Tool/Mac/CToolWaitPTPEventForMac.h"

CToolEvent* CPlatformDependentForMac::CreateToolEvent() { return new (std::nothrow) CToolEventForMac; }

CToolCriticalSection* CPlatformDependentForMac::CreateToolCriticalSection()
{
    return new (std::nothrow) CToolCriticalSectionForMac;
}

CToolWaitPTPEvent* CPlatformDependentForMac::CreateToolWaitPTPEvent()
{
    return new (std::nothrow) CToolWaitPTPEventForMac;
}

CToolThread* CPlatformDependentForMac::CreateToolThread() { return new (std::nothrow) CToolThreadForMac; }
