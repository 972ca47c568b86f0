#pragma once
#include "camera/Common/Command/CCameraCommandObjectUpload.h"

// The body (0x4105) or lens (0x4106) firmware update: the file is uploaded, the camera's update status is polled
// until it reports completion, and the camera is told to power off and let go.
class CCameraCommandFirmwareVersionUp : public CCameraCommandObjectUpload {
public:
    static constexpr int API_BODY = 0x4105;
    static constexpr int API_LENS = 0x4106;
    static constexpr unsigned short FORMAT_BODY = 0xB802;
    static constexpr unsigned short FORMAT_LENS = 0xC802;
    static constexpr unsigned short PROP_UPDATE_STATUS = 0xD21D;
    static constexpr unsigned short PROP_POWER_OFF = 0xD17B;
    static constexpr long STATUS_DONE = 100;
    static constexpr long STATUS_FAILED = 101;
    static constexpr double UPDATE_LIMIT_SECONDS = 600;
    static constexpr unsigned int POLL_INTERVAL_MS = 500;

    CCameraCommandFirmwareVersionUp(int apiCode, RSDK_HANDLE hCamera) : CCameraCommandObjectUpload(apiCode, hCamera) {}

    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
    NsSDK::SDKErr WaitFirmUpdate();

protected:
    unsigned short ObjectFormat() const override;
    bool SizeMostSignificantFirst() const override { return true; }
};
