/*
 * Starts the debug log once an instance is given or pool entry 0 supplies one, and ends it on
 * exit.
 */
#include "Framework/Tool/Mac/CToolSDKInitExitForMac.h"

#include "Framework/CSDKAPI.h"
#include "sdk/RSDKAPI.h"

bool CToolSDKInitExitForMac::RSDK_Init(void* instance)
{
    if (instance == nullptr)
        instance = CSDKAPI::GetInstanceOfIndex(0);
    if (instance == nullptr)
        return false;
    DEBUG_StartLog(nullptr);
    return true;
}

bool CToolSDKInitExitForMac::RSDK_Exit()
{
    DEBUG_EndLog();
    return true;
}
