#pragma once
// The panels over the tether service as the application runs it (the real bridge, SDK and model modules from the
// build's application tree) against camsim in this process, under a temporary home folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ServiceFixture.h"
#include "SessionFixture.h"
#include "TestPanels.h"
#include "camsim/VendorCodes.h"
#include "host/RunLoop.h"
#include "panels/host/PanelHost.h"
#include "session/CameraConditionBlock.h"

namespace panelstest {

using tethertest::waitUntil;

class PanelFixture : public tethertest::ServiceFixture {
protected:
    void TearDown() override
    {
        // The panels go before the session they use.
        m_host.reset();
        tethertest::ServiceFixture::TearDown();
    }

    CKVCamera& Session() { return *m_service->Camera(); }

    // The service with a USB camera connected.
    camsim::Simulator& Connected(const std::string& model = "Q-M3")
    {
        WriteSettings();
        camsim::Simulator& camera = UsbCamera(0, model);
        StartService();
        EXPECT_TRUE(WaitConnected());
        EXPECT_TRUE(waitUntil([&] { return Session().IsCameraConnect(); }));
        return camera;
    }

    // A host over the session, started with these panels.
    PanelHost& Host(const std::vector<PanelEntry>& entries, std::vector<std::string> statusMenu = {})
    {
        m_host = std::make_unique<PanelHost>(m_service ? m_service->Camera() : nullptr, std::move(statusMenu));
        EXPECT_TRUE(m_host->Start(entries));
        return *m_host;
    }

    // The bridge's settings folders, as the settings archive asks for them.
    std::string SettingsFile()
    {
        char folder[1024] = {};
        Session().m_pRavel->GetDefaultFolder(folder, 1);
        return std::string(folder) + "/AppSettings.plist";
    }
    std::string DocumentsSettingsFile()
    {
        char folder[1024] = {};
        Session().m_pRavel->GetUserDocumentsFolder(folder, 1);
        return std::string(folder) + "/AppSettings.plist";
    }

    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The session's round as a host runs it: the camera's condition read again, the watched properties with it.
    void ReadCameraCondition()
    {
        CameraConditionBlock block{};
        Session().ReadCameraCondition(block);
    }
    // The properties these panels watch made the session's watched list, the condition read, then 101 to each of
    // the panels told.
    void SessionRound(std::initializer_list<KVTBase*> watching, std::initializer_list<KVTBase*> told)
    {
        PropKeyList watched;
        for (KVTBase* panel : watching)
            panel->CollectMonitorProperties(watched);
        Session().SetMonitorProperties(watched);
        ReadCameraCondition();
        for (KVTBase* panel : told)
            panel->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    }

    // Keeps the main run loop turning for a while, so that what was queued for it runs.
    static void Pump(double seconds = 0.1) { host::RunLoop::main().runFor(seconds); }

    PanelLog m_log;  // outlives the host and its panels
    std::unique_ptr<PanelHost> m_host;
};

// An entry of a host's panel list.
inline PanelEntry Entry(std::string name, std::function<KVTBase*()> make, std::uint32_t parent = 0,
                        std::uint64_t mask = 0)
{
    return PanelEntry{std::move(name), [make] { return PanelRef::Adopt(make()); }, parent, mask};
}

}  // namespace panelstest
