/*
 * Gives operation objects their shared services: access to the camera's handle data and session,
 * recording of errors, and conversion between API and device values. InitializeCommonAPI borrows
 * the platform and error objects from an SDK instance, and errors can be recorded even before that
 * has succeeded.
 */
#include "Framework/Common/CCommonAPI.h"

#include "Framework/CSDKAPI.h"
#include "Framework/Common/CGetErrorNumber.h"
#include "Framework/Common/CHandleData.h"

using NsSDK::SDKErr;

int CCommonAPI::SdkApiReturnValue(SDKErr e)
{
    if (e == NsSDK::SDKErr_OK)
        return CGetErrorNumber::GetSdkCompleteValue();
    SetErrorCode(e);
    return CGetErrorNumber::GetSdkErrorValue();
}

SDKErr CCommonAPI::InitializeCommonAPI(CSDKAPI* instance)
{
    if (instance == nullptr)
        instance = CSDKAPI::GetInstance(m_hCamera, true);
    // Both objects must exist before either is copied, so a failure leaves the members as they
    // were.
    if (instance == nullptr || instance->m_pGetErrorNumberObj == nullptr || instance->m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_NOINSTANCE;
    m_pPlatformDependent = instance->m_pPlatformDependent;
    m_pGetErrorNumberObj = instance->m_pGetErrorNumberObj;
    return NsSDK::SDKErr_OK;
}

// The plain pointer is usable only while nothing deletes the handle object. GetSessionHandle reads
// within WithHandleData for that reason.
CHandleData* CCommonAPI::GetHandleData() { return CHandleData::GetHandleData(m_hCamera); }

const void* CCommonAPI::GetSessionHandle()
{
    // Also asked outside any exclusion (the handle check of an error recorded by a generic call, while the close
    // thread of a lost camera deletes the handle): read while the handle is held live.
    const void* session = nullptr;
    CHandleData::WithHandleData(m_hCamera, [&](CHandleData& data) { session = data.m_hSession; });
    return session;
}

SDKErr CCommonAPI::CheckCameraHandle()
{
    if (m_hCamera == nullptr || GetSessionHandle() == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    return NsSDK::SDKErr_OK;
}

void CCommonAPI::SetErrorCode(SDKErr e)
{
    // Without an error object, as before InitializeCommonAPI or after it failed, the error goes to
    // the static recorder, so SDKErr_NOINSTANCE itself can be recorded.
    if (m_pGetErrorNumberObj != nullptr)
        m_pGetErrorNumberObj->SetErrorCode(m_hCamera, GetApiNumber(), e);
    else
        CGetErrorNumber::SetErrorNumber(m_hCamera, GetApiNumber(), e);
}

// On a miss devValue is 0, which may also be a real device value, so callers must go by the
// result. A null table counts as a miss.
bool CCommonAPI::GetDevValueFromParamConvTable(const PARAM_CONV* table, int rows, int apiValue, int& devValue)
{
    devValue = 0;
    for (int i = 0; table != nullptr && i < rows; ++i) {
        if (table[i].apiValue == apiValue) {
            devValue = table[i].devValue;
            return true;
        }
    }
    return false;
}

bool CCommonAPI::GetApiValueFromParamConvTable(const PARAM_CONV* table, int rows, long devValue, long* apiValue)
{
    if (apiValue != nullptr)
        *apiValue = 0;
    // The first row wins when several share a device value: with {1, 10} and {2, 10}, 10 gives API
    // value 1. A null apiValue turns the call into a mere test for support in the table.
    for (int i = 0; table != nullptr && i < rows; ++i) {
        if (table[i].devValue == devValue) {
            if (apiValue != nullptr)
                *apiValue = table[i].apiValue;
            return true;
        }
    }
    return false;
}
