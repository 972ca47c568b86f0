/*
 * Answers from the list left by an earlier detection, without asking the camera; one of the two
 * outputs may be null.
 */
#include "Framework/Command/CCommandGetUSBSerialNumber.h"

#include "Framework/Command/CCommandDetect.h"

using NsSDK::SDKErr;

SDKErr CCommandGetUSBSerialNumber::CheckParameter()
{
    if (!CCommandDetect::IsDeviceDetected())
        return NsSDK::SDKErr_SEQUENCE;
    if (m_lDevIndex < 0 || m_lDevIndex >= CCommandDetect::GetDeviceCount())
        return NsSDK::SDKErr_OUTOFRANGE;
    if (m_pSerialNo == nullptr && m_pModelName == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return NsSDK::SDKErr_OK;
}

SDKErr CCommandGetUSBSerialNumber::CommandExec(CSDKAPI&, CPTPCommand&)
{
    // The list may have changed since CheckParameter, so the lookup checks the index again.
    if (SDKErr e = CCommandDetect::GetUsbSerialNumber(m_lDevIndex, m_pSerialNo, m_pModelName))
        throw e;
    return NsSDK::SDKErr_OK;
}
