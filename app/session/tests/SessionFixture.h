#pragma once
// The camera session as the tether service runs it: the real Ravel.bundle from the build's application tree,
// with the real SDK, transport and model modules, against camera simulators in this process on the virtual USB
// link (a socket in a temporary folder) and PTP/IP (a loopback address of this process). HOME, the XDG folders
// (the runtime folder holds the bridge's single-instance lock) and the temporary folder point into a temporary
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "camsim/Simulator.h"
#include "camsim/testing/BridgeSettings.h"
#include "camsim/testing/Cameras.h"
#include "host/PropertyList.h"
#include "host/RunLoop.h"
#include "models/CKVCameraDependent.h"
#include "platform/ModulePath.h"
#include "session/CKVCamera.h"
#include "testsupport/Loopback.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

// What the tests look at inside the session.
class CKVCameraTestAccess {
public:
    // Calls f with the profile (null when none) under the profile lock.
    template <typename F>
    static auto withProfile(CKVCamera& camera, F f)
    {
        camera.m_csCameraDependent.EnterCriticalSection();
        auto result = f(camera.m_pCameraDependent);
        camera.m_csCameraDependent.LeaveCriticalSection();
        return result;
    }
    static bool hasProfile(CKVCamera& camera)
    {
        return withProfile(camera, [](CKVCameraDependent* p) { return p != nullptr; });
    }
    static std::vector<PropKeyRecord> watched(CKVCamera& camera)
    {
        camera.m_csMonitorProps.EnterCriticalSection();
        std::vector<PropKeyRecord> copy = camera.m_monitorProps;
        camera.m_csMonitorProps.LeaveCriticalSection();
        return copy;
    }
    static void setWatched(CKVCamera& camera, const std::vector<PropKeyRecord>& list)
    {
        camera.m_csMonitorProps.EnterCriticalSection();
        camera.m_monitorProps = list;
        camera.m_csMonitorProps.LeaveCriticalSection();
    }
    // Puts a profile of the test's choosing in place of the one the factory made; the session owns it.
    static void replaceProfile(CKVCamera& camera, CKVCameraDependent* profile)
    {
        camera.m_csCameraDependent.EnterCriticalSection();
        delete camera.m_pCameraDependent;
        camera.m_pCameraDependent = profile;
        camera.m_csCameraDependent.LeaveCriticalSection();
    }
    static HMODULE module() { return CKVCamera::m_hRavelModule; }
    static bool anyExportBound()
    {
        const CKVCamera::ExportTable& t = CKVCamera::m_exports;
        return t.SetModulePath || t.ReceiveNotification || t.Init || t.Exit || t.ReadImage || t.GetCameraCondition ||
               t.Shoot || t.IsCameraConnect || t.GetDeviceInfo || t.GetLiveviewData || t.CreateIF;
    }
};

namespace sessiontest {

inline std::string resourcesPath() { return std::string(OMBRIX_TEST_APP_DIR) + "/Contents/Resources"; }
inline std::string bridgeBundlePath() { return resourcesPath() + "/Ravel.bundle"; }

// Keeps the main run loop turning (the bridge's alert window needs it) until done() or the time is up.
inline bool waitUntil(const std::function<bool()>& done, double seconds = 15)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        host::RunLoop::main().runFor(0.02);
    }
    return true;
}

class FakeOwner : public CKVCameraOwner {
public:
    void chkCameraCondition(int arg) override { conditionChecks.push_back(arg); }
    void ClearCameraCondition() override { ++clears; }
    bool IsAvailable() override { return true; }
    bool IsMovieModeOn() override { return movieMode; }
    bool IsHeifTransferOn() override { return heif; }

    std::vector<int> conditionChecks;
    int clears = 0;
    bool movieMode = false;
    bool heif = true;
};

// The events a listener received, in order, and what it saw of the session at each.
class EventRecorder {
public:
    struct Entry {
        long code;
        bool hadProfile;
    };
    static long proc(RSDK_HANDLE, long code, void* context)
    {
        auto* self = static_cast<EventRecorder*>(context);
        const bool profile = self->camera && CKVCameraTestAccess::hasProfile(*self->camera);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_entries.push_back({code, profile});
        return 0;
    }
    std::vector<Entry> entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    std::size_t count(long code) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<std::size_t>(
            std::count_if(m_entries.begin(), m_entries.end(), [code](const Entry& e) { return e.code == code; }));
    }
    bool waitFor(long code, std::size_t n = 1, double seconds = 15) const
    {
        return waitUntil([&] { return count(code) >= n; }, seconds);
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

    CKVCamera* camera = nullptr;

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::isolateBridgeHostEnvironment(m_home.path(), m_env);
        // As the application does at start-up: the module path is the bridge bundle in its resources.
        SetModulePath(bridgeBundlePath().c_str());
    }

    void TearDown() override
    {
        CloseCamera();
        m_env.clear();
    }

    // Ends the session and the cameras, so that another model can be opened in the same test. The cameras go
    // before the bundles are unloaded, so that no transport thread still reads from one.
    void CloseCamera()
    {
        delete m_camera;
        m_camera = nullptr;
        m_cameras.clear();
        CKVCamera::ReleaseSDK();
    }

    std::string settingsFolder() const { return camsim::testing::bridgeSettingsFolder(m_home.path()); }

    // A settings file before the session starts: the keys given over the defaults of a new file.
    void writeSettings(const host::plist::Dictionary& keys)
    {
        ASSERT_TRUE(camsim::testing::writeBridgeSettings(m_home.path(), m_home.path() + "/Pictures/KORVALUX", keys));
    }

    camsim::Simulator& UsbCamera(const std::string& model, std::optional<std::int64_t> firmware = std::nullopt,
                                 camsim::ImageKind kind = camsim::ImageKind::Jpeg)
    {
        camsim::Options options;
        options.model = model;
        options.serial = "USB-" + std::to_string(m_cameras.usbCount());
        options.kind = kind;
        return UsbCamera(options, firmware);
    }
    camsim::Simulator& UsbCamera(const camsim::Options& options, std::optional<std::int64_t> firmware)
    {
        return WithFirmware(m_cameras.usb(options), firmware);
    }

    // A network camera listed for detection.
    camsim::Simulator& NetworkCamera(const std::string& model, std::optional<std::int64_t> firmware = std::nullopt)
    {
        camsim::Options options;
        options.model = model;
        options.serial = "NET-" + model;
        return WithFirmware(m_cameras.network(options), firmware);
    }

    // The camera's body firmware version (0xD153), when the test names one.
    static camsim::Simulator& WithFirmware(camsim::Simulator& camera, std::optional<std::int64_t> firmware)
    {
        if (firmware) {
            EXPECT_TRUE(camera.setProperty(0xD153, *firmware));
        }
        return camera;
    }

    // Binds the bridge and constructs the session as the tether service does, with a listener recording
    // every event.
    CKVCamera& Open()
    {
        EXPECT_EQ(CKVCamera::LoadSDK(), 1);
        IRavel* service = nullptr;
        CKVCamera::CreateInterface(RAVEL_IF_MAIN, reinterpret_cast<void**>(&service));
        if (service) {
            service->SetRavelOption(OPTION_MAIN_PROGRAM);
            service->release();
        }
        m_events.clear();
        m_camera = new CKVCamera(&m_owner);
        m_events.camera = m_camera;
        m_camera->AddNotifyListener(reinterpret_cast<std::uint64_t>(&m_events), &EventRecorder::proc, &m_events);
        return *m_camera;
    }

    CKVCamera& OpenConnected()
    {
        CKVCamera& camera = Open();
        EXPECT_EQ(camera.m_bInitialized, 1);
        EXPECT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
        return camera;
    }

    testsupport::TempDir m_home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
    camsim::testing::Cameras m_cameras{m_home.path()};
    FakeOwner m_owner;
    EventRecorder m_events;
    CKVCamera* m_camera = nullptr;
};

}  // namespace sessiontest
