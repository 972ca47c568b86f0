/*
 * Checks its three pointers, then reports zero cameras and SDKErr_NOTSUPPORTED without using the
 * PTP layer.
 */
#include "Framework/Command/CCommandDetectLogo.h"

using NsSDK::SDKErr;

SDKErr CCommandDetectLogo::CheckParameter()
{
    if (m_pCameraName == nullptr || m_pIPAddress == nullptr || m_plCount == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return NsSDK::SDKErr_OK;
}

SDKErr CCommandDetectLogo::CommandExec(CSDKAPI&, CPTPCommand&)
{
    *m_plCount = 0;
    return NsSDK::SDKErr_NOTSUPPORTED;
}
