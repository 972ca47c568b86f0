#pragma once
// The shooting base: a capture function written to the camera's release-mode property, then started with
// InitiateCapture. RSDK_Release (API code 0x1112) writes 16-bit functions to 0xD208, RSDK_ReleaseEx (0x1116)
// 32-bit functions to 0xD039; each command remembers by its API code which of the two built it.
#include <cstdint>
#include <initializer_list>

#include "camera/Common/Command/CCommandShoot.h"

class CCameraCommandShoot : public CCommandShoot {
public:
    enum : int { API_RELEASE = 0x1112, API_RELEASE_EX = 0x1116, API_GET_SHUTTER_SPEED = 0x1306 };
    static constexpr unsigned short MODE_PC = 2;
    static constexpr unsigned short MODE_CAMERA = 1;
    static constexpr unsigned int SHOOT_STORAGE_ID = 0;
    static constexpr unsigned int OBJECT_FORMAT_CODE = 0;

    static constexpr unsigned short PROP_RELEASE_MODE = 0xD208;
    static constexpr unsigned short PROP_RELEASE_MODE_EX = 0xD039;

    // Results of the shooting commands beyond the shared ones.
    static constexpr NsSDK::SDKErr SDKErr_CAPTUREFAILED = static_cast<NsSDK::SDKErr>(10);
    static constexpr NsSDK::SDKErr SDKErr_HALFPRESS = static_cast<NsSDK::SDKErr>(11);
    static constexpr NsSDK::SDKErr SDKErr_NOCUSTOMWB = static_cast<NsSDK::SDKErr>(14);
    // The camera still focused when the half press stopped waiting: the camera is busy, the link is sound.
    static constexpr NsSDK::SDKErr SDKErr_AFSTILLRUNNING = static_cast<NsSDK::SDKErr>(20);
    static constexpr NsSDK::SDKErr SDKErr_BADMODE = NsSDK::SDKErr_UNKNOWNDEVICE;  // 22

    // For API code 0x1112 the modes 15, 16 and 32 are kept as 14, 6 and 5.
    CCameraCommandShoot(int apiCode, RSDK_HANDLE hCamera, std::int64_t mode);

    // Whether v is one of the listed modes (the decoding tables compare against short lists).
    static bool IsOneOf(std::int64_t v, std::initializer_list<std::int64_t> set)
    {
        for (std::int64_t s : set)
            if (v == s)
                return true;
        return false;
    }

    std::int64_t GetMode() const { return m_llMode; }
    bool IsExtended() const { return m_iApiCode != API_RELEASE; }
    // Whether this is the end of a bulb exposure: the bulb-end command with its modes, low byte 8 or 12 (0x1112)
    // or bits 0 to 15 equal to 3 (0x1116). A whole release or full press whose mode has the same low bits is not.
    bool IsBulbEndMode() const;

    NsSDK::SDKErr SelectCaptureFunction(std::uint32_t value);
    NsSDK::SDKErr ShootingExec(CPTPCommand& ptp, std::uint32_t timeoutMs);
    NsSDK::SDKErr GetGeneralError(NsSDK::SDKErr e);
    NsSDK::SDKErr Exec_CancelS1(CSDKAPI& instance, CPTPCommand& ptp);
    // Lets the half press go after a failure, except after a camera that cannot be reached (no further traffic
    // goes to it); e is returned.
    NsSDK::SDKErr ReleaseAfter(NsSDK::SDKErr e, CSDKAPI& instance, CPTPCommand& ptp);
    NsSDK::SDKErr IsBulbSpeed(bool& bulb);
    NsSDK::SDKErr SetPriorityMode(unsigned short mode, NsSDK::SDKErr e)
    {
        (void)mode;
        return e;
    }

protected:
    // One 16-bit camera property read with the command's API code.
    NsSDK::SDKErr ReadUInt16(unsigned short code, long* value);

    std::int64_t m_llMode;
    bool m_bBulbEnd = false;  // set by the bulb-end command
};
