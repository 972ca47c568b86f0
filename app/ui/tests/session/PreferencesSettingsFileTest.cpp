// The preferences window over the real settings interface of the bridge (through the camera session): loaded
// from a settings file, changed through its controls and saved, then the file compared key by key.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "../WindowTestSupport.h"
#include "BridgeSession.h"
#include "host/PropertyList.h"
#include "session/CKVCamera.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "ui/SetupWindowController.h"

namespace {

// Keeps the flag of each close callback in order, so the test can wait for the first one and
// afterwards check that exactly one came.
struct Closing : SetupWindowControllerDelegate {
    std::vector<bool> calls;
    void closeSetupWindowController(bool saved) override { calls.push_back(saved); }
};

TEST(PreferencesSettingsFile, LoadedChangedAndSavedThroughTheBridge)
{
    // Declared before env, so the folder outlives the overrides that point into it.
    testsupport::TempDir home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
    for (const char* name : {"HOME", "TMPDIR"})
        env.push_back(std::make_unique<testsupport::ScopedEnv>(name, home.path()));
    env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_DATA_HOME", home.path() + "/data"));
    env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", home.path() + "/config"));
    env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTP_VIRTUAL", home.path() + "/no-camera.sock"));
    env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_HOSTS", std::nullopt));
    // The single-instance lock in the temporary folder above, never in the runtime folder of the user's session.
    env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_RUNTIME_DIR", std::nullopt));
    // Has to lie under the XDG_DATA_HOME set above; otherwise the bridge would not load the values
    // stored here.
    const std::string folder = home.path() + "/data/com.korvalux/KORVALUX Ombrix/CONDITIONS";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/settings.plist";
    // FolderSync, WiFiDetectionMethod, lvDispClickOpeMode, RAWAppPath and JPEGAppOption are left
    // out, so finding them in the file at the end shows that saving adds keys.
    host::plist::Dictionary stored = {
        {"TransferJPEG", true},
        {"TransferRAW", false},
        {"CardJPEG", true},
        {"CardRAW", false},
        {"ConnectType", std::int64_t(1)},
        {"StorageSavePath", home.path()},
        {"hgDispMode", std::int64_t(1)},
        {"JPEGAppPath", "/opt/viewer/bin/viewer"},
        {"DisplayFramerate", true},
    };
    // Written before the bridge is bound, so the settings are in place whichever later step reads
    // them first.
    ASSERT_TRUE(host::plist::writeXmlFile(file, host::plist::Value(stored)));

    SessionOwner owner;
    auto camera = OpenBridgeSession(owner);
    // The pointer is tested first because OpenBridgeSession returns nullptr when the bridge cannot
    // be bound.
    ASSERT_TRUE(camera && camera->m_bInitialized);
    // As the tether service does: the settings are the menu-bar application's.
    ASSERT_NE(camera->m_pRavel, nullptr);
    camera->m_pRavel->SetRavelOption(OPTION_MAIN_PROGRAM);
    // A property interface of the test's own, next to the camera's m_pRavelProperty; the window
    // gets both, but only this one is released here.
    IRavel_Property* own = nullptr;
    ASSERT_EQ(CKVCamera::CreateInterface(RAVEL_IF_PROPERTY, reinterpret_cast<void**>(&own)), 0);
    ASSERT_NE(own, nullptr);

    // Outside the block below, so it outlives the window that calls it and its record can still be
    // read afterwards.
    Closing delegate;
    {
        SetupWindowController window(AppBundle(), own, camera->m_pRavelProperty, &delegate);
        ASSERT_NE(window.window(), nullptr);
        EXPECT_TRUE(window.outlet<QCheckBox>("chkTransferJPEG")->isChecked());
        EXPECT_FALSE(window.outlet<QCheckBox>("chkTransferRAW")->isChecked());
        // The stored hgDispMode of 1 selects this button.
        EXPECT_TRUE(window.outlet<QRadioButton>("radioBtnHistogram_RGBValue")->isChecked());
        EXPECT_EQ(window.outlet<QLineEdit>("txtJPEGLinkSoftwarePath")->text(), "/opt/viewer/bin/viewer");
        EXPECT_FALSE(window.outlet<QCheckBox>("chkConnectType_WiFi")->isChecked());

        // A click toggles: TransferRAW and CardRAW go from the stored false to true, which the
        // file must show after saving.
        window.outlet<QCheckBox>("chkTransferRAW")->click();
        window.outlet<QCheckBox>("chkCardRAW")->click();
        window.outlet<QCheckBox>("chkFolderSync")->click();
        window.outlet<QRadioButton>("radioBtnLiveView_ClickOpe_Focus")->click();
        window.outlet<QLineEdit>("txtRAWLinkSoftwarePath")->setText("/opt/raw/bin/raw");
        window.outlet<QPushButton>("btnOK")->click();
        // The close is awaited through the delegate, since it need not have been reported when
        // click() returns.
        ASSERT_TRUE(RunUntil([&] { return !delegate.calls.empty(); }, 10));
    }
    EXPECT_EQ(delegate.calls, std::vector<bool>{true});
    // Released after the window that used it has gone and before CloseBridgeSession lets the
    // bridge go.
    own->release();
    CloseBridgeSession(camera);

    auto read = host::plist::readFile(file);
    // Must hold before the std::get below, which throws if the variant holds the other
    // alternative.
    ASSERT_TRUE(std::holds_alternative<host::plist::Value>(read));
    const host::plist::Value& saved = std::get<host::plist::Value>(read);
    // A missing key gives nullopt, which equals neither true nor false, so the comparison fails
    // without dereferencing null.
    auto boolean = [&](const char* key) { return saved.find(key) ? saved.find(key)->boolean() : std::nullopt; };
    auto integer = [&](const char* key) { return saved.find(key) ? saved.find(key)->integer() : std::nullopt; };
    auto text = [&](const char* key) {
        return saved.find(key) && saved.find(key)->string() ? *saved.find(key)->string() : std::string("<none>");
    };
    EXPECT_EQ(boolean("TransferJPEG"), true);
    EXPECT_EQ(boolean("TransferRAW"), true);
    EXPECT_EQ(boolean("CardJPEG"), true);
    EXPECT_EQ(boolean("CardRAW"), true);
    EXPECT_EQ(boolean("FolderSync"), true);
    EXPECT_EQ(boolean("DisplayFramerate"), true) << "kept from the stored settings";
    EXPECT_EQ(integer("ConnectType"), 1);
    // Neither stored nor touched in the window, yet expected in the file as 0.
    EXPECT_EQ(integer("WiFiDetectionMethod"), 0);
    EXPECT_EQ(integer("hgDispMode"), 1);
    EXPECT_EQ(integer("lvDispClickOpeMode"), 1);
    EXPECT_EQ(text("StorageSavePath"), home.path());
    EXPECT_EQ(text("JPEGAppPath"), "/opt/viewer/bin/viewer");
    EXPECT_EQ(text("RAWAppPath"), "/opt/raw/bin/raw");
    EXPECT_EQ(text("JPEGAppOption"), "");
}

}  // namespace
