/*
 * Builds the SDK's version text from a fixed prefix and the version read from the bundle. It needs
 * no camera, but it does need the bundle handle that Init_SDK stores in the instance.
 */
#include "camera/Common/Command/CCameraCommandGetVersionString.h"

#include "Framework/CPlatformDependent.h"
#include "Framework/CSDKAPI.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandGetVersionString::CheckParameter()
{
    return m_pText == nullptr ? NsSDK::SDKErr_INVALIDPARAM : NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandGetVersionString::CommandExec(CSDKAPI& instance, CPTPCommand&)
{
    if (instance.m_hBundle == nullptr || m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    char version[CToolString::TEXT_FIELD_SIZE] = {};
    char path[1024] = {};
    if (!m_pPlatformDependent->GetToolUtility()->GetVersionString(instance.m_hBundle, version, path))
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    CToolString* text = m_pPlatformDependent->GetToolString();
    // The copy starts the text afresh and the append continues it. Both are given TEXT_FIELD_SIZE
    // as the room, so the caller's buffer must be at least that large.
    text->StrCopy(m_pText, CToolString::TEXT_FIELD_SIZE, PREFIX);
    text->AppendStr(m_pText, CToolString::TEXT_FIELD_SIZE, version);
    return NsSDK::SDKErr_OK;
}
