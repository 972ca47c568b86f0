/*
 * Reports how many still images are queued and how many frames that makes together with the
 * camera's free frames. The direct command refreshes the object list, counts under the queue lock,
 * then asks the camera for its free frames; the static converter gives the same kind of pair for a
 * changed-property entry, from the queue size as it stands.
 */
#include "camera/Common/Command/CCameraCommandGetBufferCapacity.h"

#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/CCameraHandleData.h"
#include "camera/Common/Command/CCameraObjectListRefresh.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandGetBufferCapacity::CheckParameter()
{
    if (m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    if (m_plShootFrameNum == nullptr || m_plTotalFrameNum == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return CCommand::CheckParameter();
}

SDKErr CCameraCommandGetBufferCapacity::GetObjectHandles() { return CCameraObjectListRefresh::Run(m_hCamera); }

SDKErr CCameraCommandGetBufferCapacity::CommandExec(CSDKAPI&, CPTPCommand&)
{
    // The refresh comes first, so that the count below reflects the objects the camera holds now.
    if (SDKErr e = GetObjectHandles())
        return e;
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_hCamera);
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    if (SDKErr e = data->ImageObjEnterCriticalSection())
        return e;
    *m_plShootFrameNum = static_cast<long>(data->GetStillImageObjQueCount());
    // The lock is released before the property read, so the queue is not held while the camera is
    // asked.
    data->ImageObjLeaveCriticalSection();
    long freeFrames = 0;
    if (SDKErr e = GetDevicePropInt(CCameraPropertyList::PROP_OBJECT_COUNTER, KTL_PTP_DATA_TYPE_UINT16, &freeFrames))
        return e;
    *m_plTotalFrameNum = freeFrames + *m_plShootFrameNum;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandGetBufferCapacity::DevPropToApiParam(RSDK_HANDLE hCamera, std::vector<PropData>& list,
                                                          RSDK_PROPERTY* entry)
{
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(hCamera);
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    entry->llValue[0] = static_cast<std::int64_t>(data->GetImageObjQueSize());
    // Searches from the end, so the latest entry is the one removed. Its recorded value is not
    // used: the free frames are read anew below.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].wPropCode == CCameraPropertyList::PROP_OBJECT_COUNTER) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    CParamForGetInt param(API_GET_BUFFER_CAPACITY, hCamera, CCameraPropertyList::PROP_OBJECT_COUNTER,
                          KTL_PTP_DATA_TYPE_UINT16);
    long freeFrames = 0;
    param.GetApiParam(&freeFrames);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    if (SDKErr e = param.GetParamFunc())
        return e;
    // With 3 objects queued and 20 frames free, the entry carries 3 and 23.
    entry->llValue[1] = entry->llValue[0] + freeFrames;
    return NsSDK::SDKErr_OK;
}
