#pragma once
// The bridge with one camera open: the host fixture's bundle and folders, one simulated camera on the virtual
// USB link that the session thread has opened (event 100), and the main and SDK-call interfaces made through
// CreateIF and called by slot. Tests that look at the session state cast the handle to the bridge's own record
// (same headers, same compiler).
#include <thread>

#include "BridgeHostFixture.h"
#include "core/CKorvSDK.h"
#include "core/RavelInfo.h"
#include "ravel/IRavel.h"
#include "ravel/IRavel_Property.h"
#include "ravel/IRavel_RSDKAPI.h"

namespace bridgetest {

// A field of the session's SDK binding. The object is the bundle's; its type information is the bundle's own, so
// the field is reached without the undefined-behaviour sanitizer's check of the object's dynamic type.
template <typename T>
__attribute__((no_sanitize("vptr"))) T& sdkField(_RAVEL_INFO* info, T CKorvSDK::*field)
{
    return info->pKorvSDK->*field;
}

class BridgeCameraFixture : public BridgeHostFixture {
protected:
    void SetUp() override
    {
        BridgeHostFixture::SetUp();
        if (HasFatalFailure())
            return;
        bind(m_getCameraCondition, "GetCameraCondition");
        bind(m_shoot, "Shoot");
        bind(m_getLiveviewData, "GetLiveviewData");
        m_camera = &UsbCamera("Q-M3");
        ASSERT_EQ(InitBridge(), RAVEL_OK);
        ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED)) << "the camera was not opened";
        m_main = createIF<IRavel>(RAVEL_IF_MAIN);
        m_rsdk = createIF<IRavel_RSDKAPI>(RAVEL_IF_RSDKAPI);
        ASSERT_NE(m_main, nullptr);
        ASSERT_NE(m_rsdk, nullptr);
    }

    void TearDown() override
    {
        if (m_sessionHeld)
            releaseSession();
        if (m_rsdk)
            m_rsdk->release();
        if (m_main)
            m_main->release();
        BridgeHostFixture::TearDown();
    }

    // Keeps the session thread off the camera: it holds backup lock 0 around each connected pass, so while the
    // test holds it the thread makes no SDK call (the host takes the same lock around a settings backup).
    void holdSession()
    {
        m_main->EnterCriticalSectionForBackup(0);
        m_sessionHeld = true;
    }
    void releaseSession()
    {
        m_main->LeaveCriticalSectionForBackup(0);
        m_sessionHeld = false;
    }

    template <typename Interface>
    Interface* createIF(long kind, _RAVEL_INFO* state)
    {
        void* object = nullptr;
        EXPECT_EQ(m_api.CreateIF(state, kind, &object), RAVEL_OK);
        return static_cast<Interface*>(object);
    }
    template <typename Interface>
    Interface* createIF(long kind)
    {
        return createIF<Interface>(kind, m_info);
    }

    // The next picture through the ReadImage export, as the host's image thread reads it: the information call
    // (repeated until the camera's picture is queued), then the transfer. Empty when none arrives.
    std::vector<std::uint8_t> readPicture()
    {
        unsigned long size = 0;
        unsigned int format = 0;
        unsigned long kind = 0;
        char name[261] = {}, original[261] = {}, folder[261] = {}, date[32] = {};
        unsigned char flag = 0;
        for (int tries = 0; tries < 100 && size == 0; ++tries) {
            if (m_api.ReadImage(&m_info, nullptr, &size, &format, &kind, name, original, folder, &flag, date) != 0)
                size = 0;
            if (size == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::vector<std::uint8_t> data(size);
        if (size == 0 ||
            m_api.ReadImage(&m_info, data.data(), &size, &format, &kind, name, original, folder, &flag, date) != 0)
            return {};
        data.resize(size);
        return data;
    }

    _RAVEL_INFO* info() const { return m_info; }
    camsim::Simulator& camera() { return *m_camera; }

    PFN_GetCameraCondition m_getCameraCondition = nullptr;
    PFN_Shoot m_shoot = nullptr;
    PFN_GetLiveviewData m_getLiveviewData = nullptr;
    camsim::Simulator* m_camera = nullptr;
    IRavel* m_main = nullptr;
    IRavel_RSDKAPI* m_rsdk = nullptr;
    bool m_sessionHeld = false;
};

}  // namespace bridgetest
