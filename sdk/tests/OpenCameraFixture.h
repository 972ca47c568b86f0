#pragma once
// One simulated camera opened through the exports, on the link the test is parameterised with (the virtual USB
// link or PTP/IP on a loopback address of this process).
#include <string>

#include "CameraFixture.h"
#include "sdk/RSDKAPI.h"
#include "sdk/RSDKCameraAPI.h"

enum class Link { Usb, Network };

inline std::string LinkName(const ::testing::TestParamInfo<Link>& info)
{
    return info.param == Link::Usb ? "Usb" : "Network";
}

class OpenCameraFixture : public CameraFixture, public ::testing::WithParamInterface<Link> {
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_camera = GetParam() == Link::Usb ? &UsbCamera(kModel, "SN-0042") : &NetworkCamera(kModel, &m_address);
        ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
        ASSERT_TRUE(Open());
    }
    void TearDown() override
    {
        if (m_h != nullptr)
            RSDK_Close(m_h);
        RSDK_Exit();
        CameraFixture::TearDown();
    }

    bool Open()
    {
        long n = 0;
        const long found = GetParam() == Link::Usb
                               ? RSDK_Detect(RSDK_INTERFACE_USB, nullptr, nullptr, &n)
                               : RSDK_Detect(RSDK_INTERFACE_IP_ADDRESS, m_address.data(), nullptr, &n);
        if (found != 0 || n != 1)
            return false;
        char device[] = "IDEX:0";
        long mode = 0;
        m_h = nullptr;
        return RSDK_OpenEx(device, &m_h, &mode, nullptr) == 0 && m_h != nullptr;
    }

    // The error number recorded for the handle by the last failure, with its API code.
    std::pair<long, long> LastError()
    {
        long api = 0, number = 0;
        RSDK_GetErrorNumber(m_h, &api, &number);
        return {api, number};
    }

    camsim::Simulator& Sim() { return *m_camera; }

    static constexpr const char* kModel = "Q-M3";
    camsim::Simulator* m_camera = nullptr;
    std::string m_address;
    RSDK_HANDLE m_h = nullptr;
};
