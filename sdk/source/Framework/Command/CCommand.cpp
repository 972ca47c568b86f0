/*
 * Helpers that derived commands call while they run. Two of them pass the command's session
 * straight to the PTP layer; the other two build a parameter object from the command's own API
 * number and camera handle and run it.
 */
#include "Framework/Command/CCommand.h"

#include "Framework/Common/CPTPCommand.h"
#include "Framework/Param/CParamForGetInt.h"
#include "Framework/Param/CParamForSetInt.h"

using NsSDK::SDKErr;

SDKErr CCommand::GetStorageIDs(CPTPCommand& ptp, std::vector<std::uint32_t>& ids)
{
    ids.clear();
    const void* session = GetSessionHandle();
    if (session == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    unsigned int buffer[MAX_STORAGE_IDS] = {};
    // The capacity goes in and the number of IDs comes back in the same variable.
    unsigned int count = MAX_STORAGE_IDS;
    int r = ptp.GetStorageIDs(session, buffer, &count, GetCmdTimeout());
    if (r != 0)
        return static_cast<SDKErr>(r);
    // A reported count above the capacity is cut, so 300 becomes 256 and the copy stays inside
    // buffer.
    if (count > MAX_STORAGE_IDS)
        count = MAX_STORAGE_IDS;
    ids.assign(buffer, buffer + count);
    return NsSDK::SDKErr_OK;
}

SDKErr CCommand::GetObjectInfo(CPTPCommand& ptp, std::uint32_t objectHandle, _KTL_PTP_OBJECT_INFO& info)
{
    const void* session = GetSessionHandle();
    if (session == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    return static_cast<SDKErr>(ptp.GetObjectInfo(session, objectHandle, &info, GetCmdTimeout()));
}

SDKErr CCommand::SetDevicePropInt(unsigned short code, KTL_PTP_DATA_TYPE type, long value)
{
    CParamForSetInt param(GetApiNumber(), m_hCamera, code, type);
    param.SetApiParam(value);
    // A failed preparation ends here, before SetParamFunc runs.
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    return param.SetParamFunc();
}

SDKErr CCommand::GetDevicePropInt(unsigned short code, KTL_PTP_DATA_TYPE type, long* value)
{
    CParamForGetInt param(GetApiNumber(), m_hCamera, code, type);
    param.GetApiParam(value);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    return param.GetParamFunc();
}
