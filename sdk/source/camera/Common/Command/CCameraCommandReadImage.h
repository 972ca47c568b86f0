#pragma once
// The image commands on the head of an open camera's image queue: its information, its preview, the image (then
// deleted on the camera), its deletion, passing it over (it stays on the camera), and the deletion of every object
// on the camera.
#include <cstdint>
#include <vector>

#include "Framework/Command/CCommandReadImage.h"
#include "camera/Common/CDeferredUserEvents.h"
#include "sdk/RSDKCameraAPI.h"

class CToolWaitPTPEvent;
class CCameraHandleData;

class CCameraCommandReadImage : public CCommandReadImage {
public:
    enum : int {
        API_READ_IMAGE_INFO = 0x1201,
        API_READ_PREVIEW = 0x1202,
        API_READ_IMAGE = 0x1203,
        API_DELETE_IMAGE = 0x1204,
        API_PASS_OVER_IMAGE = 0x1205,
        API_CLEAR_ALL_IMAGE = 0x1506,
    };
    static constexpr std::uint32_t GET_OBJECT_TIMEOUT = 60000;
    static constexpr long DELETE_CONFIRM_TIMEOUT = 3000;
    // A busy camera is asked again after a pause, a bounded number of times; the object then stays queued.
    static constexpr int BUSY_RETRY_MAX = 40;
    static constexpr unsigned int BUSY_RETRY_PAUSE_MS = 50;

    CCameraCommandReadImage(int apiCode, RSDK_HANDLE hCamera) : CCommandReadImage(apiCode, hCamera) {}
    ~CCameraCommandReadImage() override;

    void SetImageInfo(RSDK_ImageInformation* info) { m_pImgInfo = info; }
    void SetData(unsigned char* data, unsigned long size)
    {
        m_pData = data;
        m_lDataSize = size;
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
    // Gives the user callback the events of a deletion wait; called by the export once the command has run
    // and left the camera's exclusion.
    void DeliverEvents() { m_Events.Deliver(m_hCamera); }

    // The image kind of an object from its file name (4 for a handle with the top bit set).
    static long ImageKind(std::uint32_t handle, const char* fileName);

private:
    NsSDK::SDKErr ExecReadImageInfo(CPTPCommand& ptp, CCameraHandleData& data);
    NsSDK::SDKErr ExecReadImage(CPTPCommand& ptp, CCameraHandleData& data);
    NsSDK::SDKErr ExecDeleteImage(CPTPCommand& ptp, CCameraHandleData& data);
    NsSDK::SDKErr ExecPassOverImage(CCameraHandleData& data);
    NsSDK::SDKErr ExecClearObject(CPTPCommand& ptp, CCameraHandleData& data);
    NsSDK::SDKErr DeleteObject(CPTPCommand& ptp, CCameraHandleData& data, std::uint32_t handle);
    NsSDK::SDKErr PrepareWaitPTPEvent(unsigned short code);
    NsSDK::SDKErr WaitPTPEvent(long timeoutMs);
    NsSDK::SDKErr CancelWaitPTPEvent();

    RSDK_ImageInformation* m_pImgInfo = nullptr;
    unsigned char* m_pData = nullptr;
    unsigned long m_lDataSize = 0;
    CToolWaitPTPEvent* m_pWaitPTPEvent = nullptr;
    CDeferredUserEvents m_Events;
};
