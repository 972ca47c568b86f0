/*
 * Prepares the buffers for setting and reading the device name, and terminates what was read.
 */
#include "camera/Common/Param/CCameraParamCustomMemory.h"

#include "Framework/CPlatformDependent.h"

using NsSDK::SDKErr;

SDKErr CCameraParamCustomMemory::SetFunc_BeforeSetParam()
{
    // A null name goes out as an empty string; it is static because SetFunc_SendValue reads
    // m_pSend after this method has returned.
    static char empty[1] = {'\0'};
    m_pSend = m_pName != nullptr ? m_pName : empty;
    if (m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_SEQUENCE;
    // Sixteen characters still pass, seventeen do not.
    if (m_pPlatformDependent->GetToolString()->StrLen(m_pSend) > DEVICE_NAME_LENGTH_MAX)
        return NsSDK::SDKErr_OUTOFRANGE;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraParamCustomMemory::GetFunc_BeforeGetParam()
{
    if (m_pName == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    m_pReceive = m_pName;
    m_pReceive[0] = '\0';
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraParamCustomMemory::GetFunc_AfterGetParam()
{
    m_pReceive[RECEIVE_SIZE - 1] = '\0';
    return NsSDK::SDKErr_OK;
}
