#pragma once
// The fill of the camera's tether buffer: the still images queued and, with the free frames the camera reports
// in vendor property 0xD20E, the frames in all.
#include <vector>

#include "Framework/Command/CCommand.h"

class CCameraCommandGetBufferCapacity : public CCommand {
public:
    enum : int { API_GET_BUFFER_CAPACITY = 0x1200 };

    CCameraCommandGetBufferCapacity(RSDK_HANDLE hCamera, long* plShootFrameNum, long* plTotalFrameNum)
        : CCommand(API_GET_BUFFER_CAPACITY, hCamera), m_plShootFrameNum(plShootFrameNum),
          m_plTotalFrameNum(plTotalFrameNum)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
    virtual NsSDK::SDKErr GetObjectHandles();

    // The changed-property converter of 0xD20E: value 1 all queued objects, value 2 that plus the free frames;
    // the list's last 0xD20E entry is taken out.
    static NsSDK::SDKErr DevPropToApiParam(RSDK_HANDLE hCamera, std::vector<PropData>& list, RSDK_PROPERTY* entry);

private:
    long* m_plShootFrameNum;
    long* m_plTotalFrameNum;
};
