#pragma once
// The real bridge as the application loads it: Ravel.bundle from the build's application tree, with the real SDK
// bundle, transport and model modules beside it, against camera simulators in this process on the virtual USB
// link (a socket in a temporary folder) and on PTP/IP (a loopback address of this process). HOME, the XDG
// folders and the temporary folder (which holds the single-instance lock) point into a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camsim/Simulator.h"
#include "camsim/testing/BridgeSettings.h"
#include "camsim/testing/Cameras.h"
#include "host/Bundle.h"
#include "host/PropertyList.h"
#include "host/RunLoop.h"
#include "ravel/RavelAPI.h"
#include "testsupport/Loopback.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace bridgetest {

inline std::string resourcesPath() { return std::string(OMBRIX_TEST_APP_DIR) + "/Contents/Resources"; }
inline std::string bridgeBundlePath() { return resourcesPath() + "/Ravel.bundle"; }

// The events the bridge sent, in order, with the handle each came with.
class EventLog {
public:
    static long callback(RSDK_HANDLE camera, long event, void* context)
    {
        static_cast<EventLog*>(context)->add(camera, event);
        return 0;
    }
    void add(RSDK_HANDLE camera, long event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        m_handles.push_back(camera);
    }
    std::vector<long> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::size_t count(long event) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<std::size_t>(std::count(m_events.begin(), m_events.end(), event));
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
        m_handles.clear();
    }
    // Waits (keeping the main run loop turning, which the bridge's alert needs) until event has come n times.
    bool waitFor(long event, std::size_t n = 1, double seconds = 15) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (count(event) < n) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            host::RunLoop::main().runFor(0.02);
        }
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<long> m_events;
    std::vector<RSDK_HANDLE> m_handles;
};

// The bridge's exports, bound by name from the bundle as the host binds them.
struct BridgeExports {
    PFN_Init Init = nullptr;
    PFN_Exit Exit = nullptr;
    PFN_IsCameraConnect IsCameraConnect = nullptr;
    PFN_GetDeviceInfo GetDeviceInfo = nullptr;
    PFN_ReceiveNotification ReceiveNotification = nullptr;
    PFN_CreateIF CreateIF = nullptr;
    PFN_ReadImage ReadImage = nullptr;
    PFN_SetModulePath SetModulePath = nullptr;
    unsigned long* options = nullptr;  // g_dwRavelOptions
};

class BridgeHostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::isolateBridgeHostEnvironment(m_home.path(), m_env);
        m_bundle = host::Bundle::open(bridgeBundlePath());
        ASSERT_NE(m_bundle, nullptr);
        ASSERT_TRUE(m_bundle->load()) << m_bundle->lastError();
        bind(m_api.Init, "Init");
        bind(m_api.Exit, "Exit");
        bind(m_api.IsCameraConnect, "IsCameraConnect");
        bind(m_api.GetDeviceInfo, "GetDeviceInfo");
        bind(m_api.ReceiveNotification, "ReceiveNotification");
        bind(m_api.CreateIF, "CreateIF");
        bind(m_api.ReadImage, "ReadImage");
        bind(m_api.SetModulePath, "SetModulePath");
        bind(m_api.options, "g_dwRavelOptions");
        m_api.SetModulePath(bridgeBundlePath().c_str());
        *m_api.options = 1;  // the menu-bar application
    }

    void TearDown() override
    {
        if (m_info) {
            EXPECT_EQ(m_api.Exit(&m_info), RAVEL_OK);
        }
        m_cameras.clear();
        if (m_bundle) {
            m_bundle->unload();
            m_bundle->release();
        }
        m_env.clear();
    }

    template <typename T>
    void bind(T& slot, const char* name)
    {
        slot = reinterpret_cast<T>(m_bundle->symbol(name));
        ASSERT_NE(slot, nullptr) << name;
    }

    // The settings folder of the menu-bar application under the temporary HOME.
    std::string settingsFolder() const { return camsim::testing::bridgeSettingsFolder(m_home.path()); }
    std::string settingsFile() const { return settingsFolder() + "/settings.plist"; }

    // Writes a settings file before Init: the keys given over the defaults of a new file.
    void writeSettings(const host::plist::Dictionary& keys)
    {
        ASSERT_TRUE(camsim::testing::writeBridgeSettings(m_home.path(), m_home.path() + "/Pictures/KORVALUX", keys));
    }

    camsim::Simulator& UsbCamera(const std::string& model, camsim::ImageKind kind = camsim::ImageKind::Jpeg,
                                 std::uint64_t imageBytes = 0)
    {
        camsim::Options options;
        options.model = model;
        options.serial = "USB-" + model;
        options.kind = kind;
        options.imageBytes = imageBytes;
        return m_cameras.usb(options);
    }

    camsim::Simulator& NetworkCamera(const std::string& model, std::string* address, bool listed)
    {
        camsim::Options options;
        options.model = model;
        options.serial = "NET-" + model;
        return m_cameras.network(options, address, listed);
    }

    int InitBridge() { return m_api.Init(&m_info, &EventLog::callback, &m_events); }

    bool connected()
    {
        bool on = false;
        return m_api.IsCameraConnect(&m_info, &on) == RAVEL_OK && on;
    }

    testsupport::TempDir m_home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
    host::Bundle* m_bundle = nullptr;
    BridgeExports m_api;
    _RAVEL_INFO* m_info = nullptr;
    EventLog m_events;
    camsim::testing::Cameras m_cameras{m_home.path()};
};

}  // namespace bridgetest
