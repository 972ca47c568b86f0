#pragma once
#include "camera/Common/Command/CCameraCommandObjectUpload.h"

// A RAW file sent to the camera for in-camera conversion (0x1381). The camera stays open; the polling of changed
// properties stays stopped.
class CCameraCommandSendRAWFromPC : public CCameraCommandObjectUpload {
public:
    static constexpr int API_SEND_RAW = 0x1381;
    static constexpr unsigned short FORMAT_RAW = 0xF802;

    explicit CCameraCommandSendRAWFromPC(RSDK_HANDLE hCamera) : CCameraCommandObjectUpload(API_SEND_RAW, hCamera) {}

    NsSDK::SDKErr CommandExec(CSDKAPI&, CPTPCommand& ptp) override { return Upload(ptp); }

protected:
    unsigned short ObjectFormat() const override { return FORMAT_RAW; }
    bool SizeMostSignificantFirst() const override { return false; }
};
