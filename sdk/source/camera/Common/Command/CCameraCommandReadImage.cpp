#include "camera/Common/Command/CCameraCommandReadImage.h"

#include <cctype>
#include <cstring>

#include "Framework/CPlatformDependent.h"
#include "Framework/Common/CPTPCommand.h"
#include "camera/Common/CCameraHandleData.h"
#include "camera/Common/Command/CCameraObjectListRefresh.h"

using NsSDK::SDKErr;

namespace {

// The camera's General Error reaches the caller as a sequence error.
SDKErr Reported(int r) { return r == NsSDK::SDKErr_PTP_GENERAL ? NsSDK::SDKErr_SEQUENCE : static_cast<SDKErr>(r); }

class ImageLock {
public:
    explicit ImageLock(CCameraHandleData& data) : m_data(data), m_err(data.ImageObjEnterCriticalSection()) {}
    ~ImageLock()
    {
        if (m_err == NsSDK::SDKErr_OK)
            m_data.ImageObjLeaveCriticalSection();
    }
    SDKErr error() const { return m_err; }

private:
    CCameraHandleData& m_data;
    SDKErr m_err;
};

}  // namespace

CCameraCommandReadImage::~CCameraCommandReadImage() { delete m_pWaitPTPEvent; }

SDKErr CCameraCommandReadImage::CheckParameter()
{
    switch (GetApiNumber()) {
    case API_READ_IMAGE_INFO: return m_pImgInfo == nullptr ? NsSDK::SDKErr_INVALIDPARAM : NsSDK::SDKErr_OK;
    case API_READ_PREVIEW:
    case API_READ_IMAGE:
        if (m_pData == nullptr)
            return NsSDK::SDKErr_INVALIDPARAM;
        return m_lDataSize == 0 ? NsSDK::SDKErr_OUTOFRANGE : NsSDK::SDKErr_OK;
    default: return NsSDK::SDKErr_OK;
    }
}

SDKErr CCameraCommandReadImage::CommandExec(CSDKAPI&, CPTPCommand& ptp)
{
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_hCamera);
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    if (GetApiNumber() == API_READ_IMAGE_INFO && data->GetTopImageObj() == 0)
        if (SDKErr e = CCameraObjectListRefresh::Run(m_hCamera))
            return e;
    ImageLock lock(*data);
    if (lock.error() != NsSDK::SDKErr_OK)
        return lock.error();
    switch (GetApiNumber()) {
    case API_READ_IMAGE_INFO: return ExecReadImageInfo(ptp, *data);
    case API_READ_PREVIEW:
    case API_READ_IMAGE: return ExecReadImage(ptp, *data);
    case API_DELETE_IMAGE: return ExecDeleteImage(ptp, *data);
    case API_PASS_OVER_IMAGE: return ExecPassOverImage(*data);
    case API_CLEAR_ALL_IMAGE: return ExecClearObject(ptp, *data);
    default: return NsSDK::SDKErr_UNKNOWNDEVICE;
    }
}

long CCameraCommandReadImage::ImageKind(std::uint32_t handle, const char* fileName)
{
    if ((handle & CCameraHandleData::HIGH_BIT) != 0)
        return RSDK_FORMAT_SPECIAL;
    const std::size_t n = strnlen(fileName, sizeof(_KTL_PTP_OBJECT_INFO::szFilename));
    auto fromEnd = [&](std::size_t k) {
        return n >= k ? std::toupper(static_cast<unsigned char>(fileName[n - k])) : 0;
    };
    if (fromEnd(3) == 'R')
        return RSDK_FORMAT_RAW;
    if (fromEnd(3) == 'T')
        return RSDK_FORMAT_TIFF;
    if (fromEnd(4) == 'H')
        return RSDK_FORMAT_HEIF;
    return RSDK_FORMAT_JPEG;
}

SDKErr CCameraCommandReadImage::ExecReadImageInfo(CPTPCommand& ptp, CCameraHandleData& data)
{
    RSDK_ImageInformation& out = *m_pImgInfo;
    std::memset(&out, 0, sizeof out);
    out.lFormat = RSDK_FORMAT_NOIMAGE;
    SDKErr result = NsSDK::SDKErr_OK;
    _KTL_PTP_OBJECT_INFO info{};
    std::uint32_t head = 0;
    int busyTries = 0;
    std::size_t passedOver = 0;
    for (;;) {
        head = data.GetTopImageObj();
        if (head == 0)
            return result;
        std::memset(&info, 0, sizeof info);
        const SDKErr e = CCommand::GetObjectInfo(ptp, head, info);
        if (e == NsSDK::SDKErr_OK)
            break;
        if (e == NsSDK::SDKErr_PTP_BUSY) {
            if (++busyTries < BUSY_RETRY_MAX) {
                m_pPlatformDependent->GetToolUtility()->Wait(BUSY_RETRY_PAUSE_MS);
                continue;
            }
            // A picture the camera stays busy with goes behind the others, so that they are not held up; it
            // stays queued and comes round again. When every queued picture was busy the call ends.
            if (++passedOver >= data.GetImageObjQueSize())
                return e;
            data.ImageObjMoveFrontToBack();
            busyTries = 0;
            continue;
        }
        // A lost or timed-out connection says nothing about the object: it stays queued for when the camera is
        // back.
        if (CCameraHandleData::IsLoss(e))
            return e;
        // The object stays on the camera: the next refresh lists it again.
        data.ImageObjPopFront();
        data.NoteUnlistedObjects();
        result = e;
        busyTries = 0;
    }
    // The camera's name is cut to the field and always terminated.
    const std::size_t n = strnlen(info.szFilename, sizeof out.strFileName - 1);
    std::memcpy(out.strFileName, info.szFilename, n);
    out.strFileName[n] = '\0';
    out.lFormat = ImageKind(head, info.szFilename) | (info.wAssociationType & 0xFF00);
    out.lDataSize = info.dwObjectCompressedSize;
    out.lImagePixHeight = info.dwImagePixHeight;
    out.lImagePixWidth = info.dwImagePixWidth;
    out.lImageBitDepth = info.dwImageBitDepth;
    out.lPreviewSize = info.dwThumbCompressedSize;
    out.hImage = head;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandReadImage::ExecReadImage(CPTPCommand& ptp, CCameraHandleData& data)
{
    const std::uint32_t head = data.GetTopImageObj();
    if (head == 0)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    // The transport is never told of more room than the caller's buffer holds.
    unsigned int size = m_lDataSize > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<unsigned int>(m_lDataSize);
    const bool preview = GetApiNumber() == API_READ_PREVIEW;
    const int r = preview ? ptp.GetThumb(data.m_hSession, head, &size, m_pData, GET_OBJECT_TIMEOUT)
                          : ptp.GetObject(data.m_hSession, head, &size, m_pData, nullptr, GET_OBJECT_TIMEOUT);
    if (r != 0) {
        const SDKErr e = Reported(r);
        if (e == NsSDK::SDKErr_PTP_INVALIDOBJECTHANDLE)
            data.ImageObjPopFront();
        return e;
    }
    if (preview)
        return NsSDK::SDKErr_OK;
    // The transport reports a data phase shorter than the buffer as a success: the camera's copy is deleted only
    // when every byte of the object arrived, else it stays for another read.
    _KTL_PTP_OBJECT_INFO info{};
    if (SDKErr e = CCommand::GetObjectInfo(ptp, head, info))
        return Reported(e);
    if (size == 0 || size != info.dwObjectCompressedSize)
        return NsSDK::SDKErr_PTP_INCOMPLETETRANSFER;
    // The caller holds every byte now: a deletion that fails or is answered too late must not make it throw them
    // away, since the camera may have deleted the object all the same. A picture the camera still holds is left
    // there, and read again in a later session rather than lost.
    if (DeleteObject(ptp, data, head) != NsSDK::SDKErr_OK && data.GetTopImageObj() == head)
        data.ImageObjLeaveOnCamera();
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandReadImage::ExecDeleteImage(CPTPCommand& ptp, CCameraHandleData& data)
{
    const std::uint32_t head = data.GetTopImageObj();
    if (head == 0)
        return NsSDK::SDKErr_SEQUENCE;
    return DeleteObject(ptp, data, head);
}

SDKErr CCameraCommandReadImage::ExecPassOverImage(CCameraHandleData& data)
{
    if (data.GetTopImageObj() == 0)
        return NsSDK::SDKErr_SEQUENCE;
    data.ImageObjLeaveOnCamera();
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandReadImage::ExecClearObject(CPTPCommand& ptp, CCameraHandleData& data)
{
    constexpr unsigned int kAllObjects = 0xFFFFFFFF;
    if (int r = ptp.DeleteObject(data.m_hSession, kAllObjects, GetCmdTimeout()))
        return Reported(r);
    data.ClearImageObj();
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandReadImage::DeleteObject(CPTPCommand& ptp, CCameraHandleData& data, std::uint32_t handle)
{
    CCameraPropertyList& list = data.PropertyList();
    const std::uint32_t interval = list.GetPollingInterval();
    list.SetPollingInterval(CCameraPropertyList::DELETE_POLLING_INTERVAL_MS);
    PrepareWaitPTPEvent(CCameraObjectListRefresh::EVENT_OBJECT_ADDED);
    if (int r = ptp.DeleteObject(data.m_hSession, handle, GetCmdTimeout())) {
        list.SetPollingInterval(interval);
        CancelWaitPTPEvent();
        return Reported(r);
    }
    data.ImageObjPopFront();
    // The confirmation only shortens the wait: a deletion it does not confirm in time still succeeded.
    WaitPTPEvent(DELETE_CONFIRM_TIMEOUT);
    list.SetPollingInterval(interval);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandReadImage::PrepareWaitPTPEvent(unsigned short code)
{
    return CCameraHandleData::CreateRegisteredWaiter(m_pPlatformDependent, m_hCamera, code,
                                                     &CHandleData::m_pDeletionWaiter, m_pWaitPTPEvent);
}

SDKErr CCameraCommandReadImage::WaitPTPEvent(long timeoutMs)
{
    // The passes' events reach the user once the command has left the camera. The end of the wait is the end of
    // the deletion polling, which ends the user callback; the events of the wait still go to the callback that
    // was registered during it.
    return CCameraHandleData::WaitRegisteredWaiter(
        m_pPlatformDependent, m_hCamera, &CHandleData::m_pDeletionWaiter, m_pWaitPTPEvent, timeoutMs,
        [this](CCameraPropertyList& list) { return list.CheckPropListForDelObj(m_hCamera, m_Events.Events()); },
        m_Events, [](CCameraPropertyList& list) { list.StopCheckPropListForDelObj(); });
}

SDKErr CCameraCommandReadImage::CancelWaitPTPEvent()
{
    return CCameraHandleData::CancelRegisteredWaiter(m_hCamera, &CHandleData::m_pDeletionWaiter, m_pWaitPTPEvent);
}
