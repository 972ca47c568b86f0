#pragma once
// The half press (S1) and the other functions of the first stage: focusing, one-push AF, the camera's further
// half-press kinds, and the release of a held half press. A focusing stage reports the autofocus result.
#include "camera/Common/Command/CCameraCommandShoot.h"

class CCameraCommandShootS1 : public virtual CCameraCommandShoot {
public:
    // Values written to *pAfStatus.
    enum : long { AF_FAILED = 0, AF_SUCCESS = 1, AF_NOT_EVALUATED = 2, AF_NO_MOVE = 4, AF_RUNNING = 5 };
    static constexpr unsigned short PROP_FOCUS_MODE = 0x500A;
    static constexpr unsigned short PROP_AF_STATUS = 0xD209;
    static constexpr long FOCUS_MODE_SINGLE = 0x8001;
    static constexpr long FOCUS_MODE_CONTINUOUS = 0x8002;
    static constexpr unsigned int AF_POLL_INTERVAL_MS = 200;

    CCameraCommandShootS1(int apiCode, RSDK_HANDLE hCamera, std::int64_t mode, long* pAfStatus)
        : CCameraCommandShoot(apiCode, hCamera, mode), m_pAfStatus(pAfStatus)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    bool IsCancel() const;
    NsSDK::SDKErr Exec_ShootS1(CSDKAPI& instance, CPTPCommand& ptp);
    NsSDK::SDKErr Exec_1PushAF(CSDKAPI& instance, CPTPCommand& ptp);
    NsSDK::SDKErr Exec_ShootAny(CSDKAPI& instance, CPTPCommand& ptp);
    NsSDK::SDKErr CheckFocusStatus() { return CheckAfStatus(); }
    // Reads the AF status until the camera reports a result, every 200 ms for at most the command time-out
    // (then SDKErr 26 with *pAfStatus 5); in continuous AF the first "running" is the answer.
    NsSDK::SDKErr CheckAfStatus();
    NsSDK::SDKErr CheckMfStatus();

protected:
    NsSDK::SDKErr CheckS1Parameter();
    // Writes a capture function and starts it with the command time-out.
    NsSDK::SDKErr RunStage(CPTPCommand& ptp, std::uint32_t function);

    long* m_pAfStatus;
};
