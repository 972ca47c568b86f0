/*
 * Decodes a mode into one first-stage action, runs it and, where focusing is involved, polls the
 * camera for the outcome. CommandExec picks the action, RunStage writes and starts the function,
 * and CheckAfStatus turns the camera's AF status into the value stored through m_pAfStatus. The
 * returned error tells whether the exchange worked; whether focus was found is told by the stored
 * value.
 */
#include "camera/Common/Command/CCameraCommandShootS1.h"

#include <chrono>

#include "Framework/CPlatformDependent.h"

using NsSDK::SDKErr;

bool CCameraCommandShootS1::IsCancel() const
{
    return IsExtended() ? (m_llMode & 0xFFFF) == 1 : (m_llMode & 0xFF) == 4;
}

SDKErr CCameraCommandShootS1::CheckS1Parameter()
{
    if (SDKErr e = CCommand::CheckParameter())
        return e;
    // A release has no focus result, so it may come without a status pointer.
    if (IsCancel())
        return NsSDK::SDKErr_OK;
    if (m_pAfStatus == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    *m_pAfStatus = AF_NOT_EVALUATED;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandShootS1::CheckParameter() { return CheckS1Parameter(); }

SDKErr CCameraCommandShootS1::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    const std::int64_t m = m_llMode;
    SetPriorityMode(MODE_PC, NsSDK::SDKErr_OK);
    SDKErr result;
    if (!IsExtended()) {
        // The order of the tests decides mixed modes: 0x0204 has high 0x200 and starts a half
        // press, although a low byte of 4 alone means release. Mode 0x9004 meets the low test
        // before the 0x9000 list and releases.
        const std::int64_t high = m & 0xFF00, low = m & 0xFF;
        if (high == 0x200)
            result = Exec_ShootS1(instance, ptp);
        else if (high == 0xA000)
            result = Exec_1PushAF(instance, ptp);
        else if (high == 0x800 || high == 0x4000)
            result = Exec_ShootAny(instance, ptp);
        else if (low == 4)
            result = Exec_CancelS1(instance, ptp);
        else if (IsOneOf(high, {0x9000, 0x9100, 0x9200, 0x9300}) || IsOneOf(low, {1, 2, 5, 6, 14, 0x40, 0x80}))
            result = Exec_ShootAny(instance, ptp);
        else
            result = SDKErr_BADMODE;
    } else {
        // Same scheme with 16-bit halves: 0x00010001 gives action 1 and sub 1, and the action
        // wins, so it is a half press.
        const std::int64_t action = (m >> 16) & 0xFFFF, sub = m & 0xFFFF;
        if (action == 0x0100)
            result = Exec_1PushAF(instance, ptp);
        else if (action == 0x0004)
            result = Exec_ShootAny(instance, ptp);
        else if (action == 0x0001)
            result = Exec_ShootS1(instance, ptp);
        else if (sub == 1)
            result = Exec_CancelS1(instance, ptp);
        else if (IsOneOf(action, {0x0200, 0x0400, 0x0800, 0x1000}) ||
                 IsOneOf(sub, {2, 4, 8, 0x10, 0x100, 0x200, 0x400, 0x800, 0x1000}))
            result = Exec_ShootAny(instance, ptp);
        else
            result = SDKErr_BADMODE;
    }
    return SetPriorityMode(MODE_CAMERA, result);
}

SDKErr CCameraCommandShootS1::RunStage(CPTPCommand& ptp, std::uint32_t function)
{
    if (SDKErr e = SelectCaptureFunction(function))
        return e;
    return ShootingExec(ptp, GetCmdTimeout());
}

SDKErr CCameraCommandShootS1::Exec_ShootS1(CSDKAPI&, CPTPCommand& ptp)
{
    if (SDKErr e = RunStage(ptp, IsExtended() ? 0x10000 : 0x200))
        return e;
    return CheckFocusStatus();
}

SDKErr CCameraCommandShootS1::Exec_1PushAF(CSDKAPI&, CPTPCommand& ptp)
{
    if (SDKErr e = RunStage(ptp, IsExtended() ? 0x1000000 : 0xA000))
        return e;
    return CheckFocusStatus();
}

SDKErr CCameraCommandShootS1::Exec_ShootAny(CSDKAPI&, CPTPCommand& ptp)
{
    const std::uint32_t function = IsExtended() ? static_cast<std::uint32_t>(m_llMode)
                                                : static_cast<std::uint32_t>(m_llMode & 0xFFFF);
    if (SDKErr e = RunStage(ptp, function))
        return e;
    // Of the modes sent unchanged, one kind waits for focus: 0x9300 >> 8 gives 0x93, and
    // 0x08000000 >> 16 gives 0x0800.
    const bool watchesFocus = IsExtended() ? ((m_llMode >> 16) & 0xFFFF) == 0x0800 : ((m_llMode >> 8) & 0xFF) == 0x93;
    return watchesFocus ? CheckAfStatus() : NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandShootS1::CheckAfStatus()
{
    if (m_pPlatformDependent == nullptr)
        return NsSDK::SDKErr_SEQUENCE;
    using Clock = std::chrono::steady_clock;
    // The steady clock keeps the time limit unaffected by changes of the system time.
    const auto deadline = Clock::now() + std::chrono::milliseconds(GetCmdTimeout());
    long focusMode = 0;
    if (SDKErr e = ReadUInt16(PROP_FOCUS_MODE, &focusMode))
        return e;
    for (;;) {
        long status = 0;
        if (SDKErr e = ReadUInt16(PROP_AF_STATUS, &status))
            return e;
        // -1 marks that there is no result yet, since 0 is AF_FAILED and a valid outcome. Camera
        // status 3 thus ends the wait with a stored 0 and still returns SDKErr_OK.
        long result = -1;
        switch (status) {
        case 4: result = AF_NO_MOVE; break;
        case 3: result = AF_FAILED; break;
        case 2: result = AF_SUCCESS; break;
        default: break;
        }
        if (result >= 0) {
            // The pointer may be null here: IsCancel looks at the low bits alone, so mode 0x0204
            // passes the parameter check without one.
            if (m_pAfStatus != nullptr)
                *m_pAfStatus = result;
            return NsSDK::SDKErr_OK;
        }
        if (m_pAfStatus != nullptr)
            *m_pAfStatus = AF_RUNNING;
        if (focusMode == FOCUS_MODE_CONTINUOUS)
            return NsSDK::SDKErr_OK;
        // A camera that keeps focusing is not asked for ever. It still answers, so the end of the wait must not
        // read as a lost link: a whole release or a bulb start then lets the half press go.
        if (Clock::now() >= deadline)
            return SDKErr_AFSTILLRUNNING;
        m_pPlatformDependent->GetToolUtility()->Wait(AF_POLL_INTERVAL_MS);
    }
}

// Takes a single reading without waiting; a status other than 2 is stored as AF_FAILED, and the
// store happens even when the read fails.
SDKErr CCameraCommandShootS1::CheckMfStatus()
{
    long status = 0;
    const SDKErr e = ReadUInt16(PROP_AF_STATUS, &status);
    if (m_pAfStatus != nullptr)
        *m_pAfStatus = status == 2 ? AF_SUCCESS : AF_FAILED;
    return e;
}
