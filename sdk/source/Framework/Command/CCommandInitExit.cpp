/*
 * Brings an SDK instance up and takes it down again. Init_SDK creates the objects the instance
 * lacks, clears the detected devices and session info, and then initialises the PTP layer.
 * Exit_SDK finalises that layer before the instance's objects are deleted. Both report their own
 * failures by throwing an SDKErr.
 */
#include "Framework/Command/CCommandInitExit.h"

#include <new>

#include "Framework/CPlatformDependent.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommandDetect.h"
#include "Framework/Command/CCommandOpenClose.h"
#include "Framework/Common/CGetErrorNumber.h"
#include "Framework/Tool/Mac/CPlatformDependentForMac.h"

using NsSDK::SDKErr;

SDKErr CCommandInitExit::Init_SDK(CSDKAPI& instance, CPTPCommand& ptp)
{
    // One command serves every instance of the pool in turn: it starts without any instance's objects, so that
    // a failure before it has them is recorded as the number itself.
    m_pPlatformDependent = nullptr;
    m_pGetErrorNumberObj = nullptr;
    if (instance.m_pPlatformDependent == nullptr)
        instance.SetPlatformDependentPointer(new (std::nothrow) CPlatformDependentForMac);
    if (instance.m_pGetErrorNumberObj == nullptr) {
        // The base version returns null, so a derived class must supply the object unless the
        // instance already has one.
        CGetErrorNumber* errorNumber = CreateGetErrorNumberObj();
        if (errorNumber == nullptr)
            throw NsSDK::SDKErr_INITFAILED;
        instance.SetErrorNumberObj(errorNumber);
    }
    if (InitializeCommonAPI(&instance) != NsSDK::SDKErr_OK)
        throw NsSDK::SDKErr_INITFAILED;
    if (instance.m_pSdkApiExclusion == nullptr) {
        instance.m_pSdkApiExclusion = instance.m_pPlatformDependent->CreateToolCriticalSection();
        if (instance.m_pSdkApiExclusion == nullptr)
            throw NsSDK::SDKErr_CREATEFAILED;
    }
    // A repeated initialisation stops here, before the device list and session info shared by the
    // whole pool are cleared.
    if (ptp.IsInitialized())
        throw NsSDK::SDKErr_SEQUENCE;
    if (!instance.m_pPlatformDependent->GetToolSDKInitExit()->RSDK_Init(&instance))
        throw NsSDK::SDKErr_UNKNOWNDEVICE;
    CCommandDetect::ClearDeviceArray();
    CCommandOpenClose::InitializeSessionInfo();
    // The flag is still false for the first instance of a pool and true for those that follow.
    if (int r = ptp.Initialize(instance.m_pGetErrorNumberObj, CSDKAPI::st_bPTPInitialized))
        throw static_cast<SDKErr>(r);
    CSDKAPI::st_bPTPInitialized = true;
    return NsSDK::SDKErr_OK;
}

SDKErr CCommandInitExit::Exit_SDK(CSDKAPI& instance, CPTPCommand& ptp)
{
    m_pPlatformDependent = nullptr;
    m_pGetErrorNumberObj = nullptr;
    if (instance.m_pPlatformDependent == nullptr || instance.m_pGetErrorNumberObj == nullptr ||
        InitializeCommonAPI(&instance) != NsSDK::SDKErr_OK)
        throw NsSDK::SDKErr_EXITFAILED;
    if (!ptp.IsInitialized())
        throw NsSDK::SDKErr_SEQUENCE;
    // Open sessions block the exit, and nothing has been torn down at this point.
    if (CCommandOpenClose::GetSessionCount() > 0)
        throw NsSDK::SDKErr_SEQUENCE;
    ptp.Finalize();
    instance.m_pPlatformDependent->GetToolSDKInitExit()->RSDK_Exit();
    instance.DeleteMemberObj();
    // The command must not keep pointers to the instance's objects once DeleteMemberObj has run.
    m_pPlatformDependent = nullptr;
    m_pGetErrorNumberObj = nullptr;
    CSDKAPI::st_bPTPInitialized = false;
    return NsSDK::SDKErr_OK;
}
