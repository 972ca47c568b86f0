/*
 * Fetches the camera's changed-property list in one read and sorts its entries: an object-counter
 * entry gets the new objects queued, the others go to AddPropData. Run does the exchange and the
 * parsing; ListObjects queues the objects before it tells the waiter. If no counter entry came,
 * the handle data decides whether a listing is due anyway.
 */
#include "camera/Common/Command/CCameraObjectListRefresh.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Framework/CPlatformDependent.h"
#include "Framework/CSDKAPI.h"
#include "camera/Common/CCameraHandleData.h"
#include "ptp/ByteReader.h"

using NsSDK::SDKErr;

SDKErr CCameraObjectListRefresh::Run(RSDK_HANDLE hCamera)
{
    constexpr unsigned int kSize = CCameraPropertyList::PROP_LIST_BYTE_MAX_SIZE;
    std::vector<std::uint8_t> buffer(kSize, 0);
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(hCamera);
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
    if (instance == nullptr)
        return NsSDK::SDKErr_NOTFOUND;
    if (instance->m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_SEQUENCE;

    unsigned int params[1] = {CCameraPropertyList::PROP_CHANGED_LIST};
    // Holds the buffer capacity on the way in and the received length afterwards.
    int size = static_cast<int>(kSize);
    unsigned short response = 0;
    unsigned int responseParams[3] = {};
    int responseCount = 0;
    int r = instance->m_PTPCmd.VendorExtensionOperation(data->m_hSession, OP_GET_DEVICE_PROP_VALUE, KTL_PTP_DATA_DIR_IN,
                                                        params, 1, buffer.data(), &size, &response, responseParams,
                                                        &responseCount, CCommonAPI::DEFAULT_COMMAND_TIMEOUT);
    if (r != 0)
        return static_cast<SDKErr>(r);
    if (size <= 0)
        return NsSDK::SDKErr_UNKNOWNDEVICE;

    // The reader is limited to the bytes received and to the buffer. The list is a 16-bit count,
    // then 6 bytes an entry, so two entries take 2 + 2 * 6 = 14 bytes.
    ptp::ByteReader reader(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(size), kSize));
    const std::uint16_t count = reader.u16();
    SDKErr result = NsSDK::SDKErr_OK;
    bool listed = false;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Both fields are read before ok() is asked, so a cut-off entry is not stored.
        const std::uint16_t code = reader.u16();
        const auto value = static_cast<std::int32_t>(reader.u32());
        if (!reader.ok())
            break;  // the camera listed more entries than it sent
        // The read emptied the camera's list: its other changes are kept for the changed-property report.
        if (code != CCameraPropertyList::PROP_OBJECT_COUNTER) {
            data->AddPropData(code, value);
            continue;
        }
        listed = true;
        result = ListObjects(*data, hCamera);
        // These two transport errors end the run at once; after another error the loop goes on,
        // and a later listing replaces the result.
        if (result == NsSDK::SDKErr_TRANSPORT_3 || result == NsSDK::SDKErr_TRANSPORT_4)
            return result;
    }
    // Objects an earlier refresh could not take are still on the camera, which will not announce them again.
    if (!listed && data->MayHoldUnlistedObjects())
        result = ListObjects(*data, hCamera);
    return result;
}

// The waiter is told even when AddImageObj fails, so that such a failure alone does not keep it
// waiting until its time-out.
SDKErr CCameraObjectListRefresh::ListObjects(CCameraHandleData& data, RSDK_HANDLE hCamera)
{
    int added = 0;
    std::vector<int> kinds;
    const SDKErr result = data.AddImageObj(hCamera, &added, kinds, true);
    if (data.m_pShootingWaiter != nullptr)
        data.m_pShootingWaiter->ReceivePTPEvent(EVENT_OBJECT_ADDED);
    return result;
}
