/*
 * Collects a camera's information in two stages, connection record first and PTP dataset second,
 * and passes each to a receive step of the derived class. The second step runs only if the first
 * succeeds.
 */
#include "Framework/Command/CCommandGetDeviceInfo.h"

#include <cstring>
#include <memory>

#include "Framework/Common/CHandleData.h"
#include "Framework/Common/CPTPCommand.h"

using NsSDK::SDKErr;

SDKErr CCommandGetDeviceInfo::CheckParameter()
{
    if (SDKErr e = CCommand::CheckParameter())
        return e;
    if (m_pDevInfo == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    // Only the extended call needs the count pointer; the code array itself may be null here.
    if (GetApiNumber() == API_GET_DEVICE_INFO_EX && m_plNumAPICode == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    std::memset(m_pDevInfo, 0, sizeof *m_pDevInfo);
    return NsSDK::SDKErr_OK;
}

SDKErr CCommandGetDeviceInfo::CommandExec(CSDKAPI&, CPTPCommand& ptp)
{
    CHandleData* data = GetHandleData();
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    if (data->m_hDevice == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    // For a USB camera this stays all zero and is still passed to ReceiveKtlDeviceInfo.
    _KTL_DEVICEINFO connection{};
    if (CPTPCommand::GetPTPTypeWithDeviceHandle(data->m_hDevice) == PTP_TYPE_IP &&
        ptp.GetDeviceInfo(data->m_hDevice, &connection, GetCmdTimeout()) != 0)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    if (data->m_hSession == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    // The dataset is large: kept off the stack of the caller's thread.
    auto device = std::make_unique<_KTL_PTP_DEVICE_INFO>();
    // A failure here is thrown, not returned, so callers must handle both.
    if (int r = ptp.GetPTPDeviceInfo(data->m_hSession, device.get(), GetCmdTimeout()))
        throw static_cast<SDKErr>(r);
    if (SDKErr e = ReceiveKtlDeviceInfo(connection))
        return e;
    return ReceivePtpDeviceInfo(*device);
}
