/*
 * Updates firmware in a fixed order: upload the file, poll the status until the update ends, power
 * the camera off, then release the model module and dispose of the handle. An error in one of the
 * first three steps returns at once and leaves the handle in place. After success the command has
 * no camera handle any more.
 */
#include "camera/Common/Command/CCameraCommandFirmwareVersionUp.h"

#include "Framework/Command/CCommandOpenClose.h"
#include "camera/Common/Command/CFirmwareUpdateClock.h"

using NsSDK::SDKErr;

unsigned short CCameraCommandFirmwareVersionUp::ObjectFormat() const
{
    return m_iApiCode == API_LENS ? FORMAT_LENS : FORMAT_BODY;
}

SDKErr CCameraCommandFirmwareVersionUp::WaitFirmUpdate()
{
    if (m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_SEQUENCE;
    CFirmwareUpdateClock& clock = CFirmwareUpdateClock::Current();
    const double start = clock.NowSeconds();
    for (;;) {
        long status = 0;
        if (SDKErr e = GetDevicePropInt(PROP_UPDATE_STATUS, KTL_PTP_DATA_TYPE_UINT16, &status))
            return e;
        if (status == STATUS_DONE)
            return NsSDK::SDKErr_OK;
        if (status == STATUS_FAILED)
            return NsSDK::SDKErr_NOTFOUND;
        // The limit is tested after the status, so a final state that arrives late still counts.
        if (clock.NowSeconds() - start > UPDATE_LIMIT_SECONDS)
            return NsSDK::SDKErr_TRANSPORT_4;
        clock.Pause(*m_pPlatformDependent, POLL_INTERVAL_MS);
    }
}

SDKErr CCameraCommandFirmwareVersionUp::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    if (SDKErr e = Upload(ptp))
        return e;
    if (SDKErr e = WaitFirmUpdate())
        return e;
    if (SDKErr e = SetDevicePropInt(PROP_POWER_OFF, KTL_PTP_DATA_TYPE_UINT16, 1))
        return e;
    // The camera restarts with its new firmware: its module goes with the handle, as after a power-off, so that
    // it holds no handle that no longer exists.
    CCommandOpenClose::ReleaseModelModule(GetHandleData(), &instance);
    // Disposal comes last because releasing the module still uses the handle's data.
    CCommandOpenClose::DisposeCameraHandle(ptp, m_hCamera, m_pPlatformDependent);
    m_hCamera = nullptr;
    return NsSDK::SDKErr_OK;
}
