// Binding the bridge, opening the bridge session, and the model profile made at each connection.
#include <fstream>

#include "ScriptedRsdkApi.h"
#include "SessionFixture.h"
#include "models/QSeriesProfiles.h"
#include "models/VLMProfiles.h"
#include "platform/PrivateRuntimeFolder.h"

using sessiontest::SessionFixture;

namespace {

// The comparison is on the exact dynamic type, so a profile of a class derived from Profile does
// not match. That lets a test tell a general profile from a firmware-specific one of the same
// model.
template <typename Profile>
bool profileIs(CKVCamera& camera)
{
    // The null check has to come first, since typeid on a dereferenced null pointer throws
    // std::bad_typeid. The type is read under the profile lock, so the profile cannot be dropped
    // during the comparison.
    return CKVCameraTestAccess::withProfile(camera,
                                            [](CKVCameraDependent* p) { return p && typeid(*p) == typeid(Profile); });
}

}  // namespace

// The module handle and the export table are static members of CKVCamera, so binding and releasing
// act on the whole process and not on one session. TearDown calls ReleaseSDK again, here with
// nothing bound.
TEST_F(SessionFixture, BindingTheBridgeOnceAndReleasingItClearsEveryExport)
{
    ASSERT_EQ(CKVCamera::LoadSDK(), 1);
    const HMODULE bound = CKVCameraTestAccess::module();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(CKVCamera::LoadSDK(), 1);
    EXPECT_EQ(CKVCameraTestAccess::module(), bound) << "a second bind loads nothing again";

    CKVCamera::ReleaseSDK();
    EXPECT_EQ(CKVCameraTestAccess::module(), nullptr);
    EXPECT_FALSE(CKVCameraTestAccess::anyExportBound());
    // The unbound session fails instead of calling into the unloaded bundle.
    CKVCamera camera(&m_owner);
    // This session is a local object and not m_camera, so it is destroyed at the end of the test,
    // before TearDown runs.
    EXPECT_EQ(camera.m_bInitialized, 0);
    EXPECT_EQ(camera.GetLiveviewData(), -1);
    EXPECT_FALSE(camera.IsWifiConnected());
    EXPECT_FALSE(camera.IsCameraConnect());
    EXPECT_EQ(camera.CheckNewImage(), -1);
    // The pointer starts as a non-null value, so the null check below proves that a failed
    // CreateInterface clears the caller's pointer and does not just leave it alone.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CKVCamera::CreateInterface(RAVEL_IF_MAIN, &object), -1);
    EXPECT_EQ(object, nullptr);
}

TEST_F(SessionFixture, ABridgeThatCannotBeBoundIsNotKeptLoaded)
{
    const std::string partial = std::string(SESSION_PARTIAL_BRIDGE);
    const std::string cases[] = {
        partial,                                  // lacks GetLiveviewData
        m_home.path() + "/nowhere/Ravel.bundle",  // no bundle there
        "Ravel.bundle",                           // a stored path without a folder
    };
    // A failed bind must leave neither a module handle nor a single export behind. The partial
    // bundle is the case where the bundle exists but the table cannot be completed, so both are
    // checked.
    for (const std::string& modulePath : cases) {
        SCOPED_TRACE(modulePath);
        SetModulePath(modulePath.c_str());
        EXPECT_EQ(CKVCamera::LoadSDK(), 0);
        EXPECT_EQ(CKVCameraTestAccess::module(), nullptr);
        EXPECT_FALSE(CKVCameraTestAccess::anyExportBound());
    }
    // A good path after three failures still binds, which shows that the failed attempts leave no
    // state that blocks a later one.
    SetModulePath(sessiontest::bridgeBundlePath().c_str());
    EXPECT_EQ(CKVCamera::LoadSDK(), 1);
}

TEST_F(SessionFixture, AFailedInitLeavesTheMainAndSettingsInterfacesWithoutTheSdkInterface)
{
    // A file where the single-instance lock's folder belongs makes the bridge's Init fail.
    std::ofstream(platform::privateRuntimeFolder()) << "x";
    // Open is used instead of OpenConnected, which would expect an initialized session. The stream
    // above is a temporary, so the blocking file is written and closed before the session starts.
    CKVCamera& camera = Open();
    EXPECT_EQ(camera.m_bInitialized, 0);
    EXPECT_NE(camera.m_pRavel, nullptr);
    EXPECT_NE(camera.m_pRavelProperty, nullptr);
    EXPECT_EQ(CKVCamera::m_pRavelRSDKAPI, nullptr);
    // The session is registered as the instance although its Init failed; only Exit takes it out
    // again.
    EXPECT_EQ(CKVCamera::GetInstance(), &camera);
    // TearDown later deletes this same session, so its destructor runs after an explicit Exit.
    camera.Exit();
    EXPECT_EQ(CKVCamera::GetInstance(), nullptr);
    EXPECT_EQ(camera.m_pRavel, nullptr);
    EXPECT_EQ(camera.m_pRavelProperty, nullptr);
}

TEST_F(SessionFixture, NetworkIntervalsComeFromTheSettingsOrStayUnset)
{
    {
        CKVCamera& camera = Open();
        ASSERT_EQ(camera.m_bInitialized, 1);
        EXPECT_NE(CKVCamera::m_pRavelRSDKAPI, nullptr);
        // No settings file of the test's own exists yet, so each interval keeps -1, the value for
        // unset.
        for (std::int64_t interval :
             {camera.m_lIntervalWifiCameraEvent, camera.m_lIntervalWifiReadImageForPreview,
              camera.m_lIntervalWifiReadImageForLiveviewL, camera.m_lIntervalWifiReadImageForLiveviewM,
              camera.m_lIntervalWifiReadImageForLiveviewS, camera.m_lIntervalWifiGetCommand,
              camera.m_lIntervalNewImagesForGetLiveviewData})
            EXPECT_EQ(interval, -1);
        // Only the session is deleted here; the bridge stays bound, and the LoadSDK in the next
        // Open has to return 1 on top of that. The settings are written between the two sessions
        // because they have to be in place before a session starts.
        delete m_camera;
        m_camera = nullptr;
    }
    writeSettings({{"IntervalWifiSession", std::int64_t(700)},
                   {"IntervalWifiCameraEvent", std::int64_t(11)},
                   {"IntervalWifiReadImageForPreview", std::int64_t(12)},
                   {"IntervalWifiReadImageForLiveviewL", std::int64_t(13)},
                   {"IntervalWifiReadImageForLiveviewM", std::int64_t(14)},
                   {"IntervalWifiReadImageForLiveviewS", std::int64_t(15)},
                   {"IntervalWifiGetCommand", std::int64_t(16)},
                   {"IntervalNewImagesForGetLiveviewData", std::int64_t(17)}});
    // The values 11 to 17 are all different, so a setting that lands in the wrong member fails its
    // check.
    CKVCamera& camera = Open();
    EXPECT_EQ(camera.m_lIntervalWifiCameraEvent, 11);
    EXPECT_EQ(camera.m_lIntervalWifiReadImageForPreview, 12);
    EXPECT_EQ(camera.m_lIntervalWifiReadImageForLiveviewL, 13);
    EXPECT_EQ(camera.m_lIntervalWifiReadImageForLiveviewM, 14);
    EXPECT_EQ(camera.m_lIntervalWifiReadImageForLiveviewS, 15);
    EXPECT_EQ(camera.m_lIntervalWifiGetCommand, 16);
    EXPECT_EQ(camera.m_lIntervalNewImagesForGetLiveviewData, 17);
}

TEST_F(SessionFixture, UsbConnectionGivesEveryListenerTheFactoryProfileAndALossDropsItAfterThem)
{
    camsim::Simulator& simulator = UsbCamera("Q-M3", 0x0410);
    CKVCamera& camera = Open();
    sessiontest::EventRecorder second;
    second.camera = &camera;
    // The recorder's address serves as the listener's key; the same value removes it at the end of
    // the test.
    camera.AddNotifyListener(reinterpret_cast<std::uint64_t>(&second), &sessiontest::EventRecorder::proc, &second);
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    ASSERT_TRUE(second.waitFor(NOTIFY_CONNECTED));
    EXPECT_TRUE(profileIs<CKVCameraDependentQM3v4>(camera)) << "Q-M3 with body firmware 4.10";
    EXPECT_TRUE(m_events.entries().front().hadProfile) << "the profile exists before the listeners hear 100";
    EXPECT_TRUE(camera.IsCameraConnect());
    EXPECT_FALSE(camera.IsWifiConnected());
    EXPECT_TRUE(camera.IsQM3());
    EXPECT_FALSE(camera.IsCommonModel());
    EXPECT_EQ(camera.m_bModeDialSupport, 0);
    // A second 100 without a 7 keeps the profile made first.
    CKVCameraDependent* first = CKVCameraTestAccess::withProfile(camera, [](CKVCameraDependent* p) { return p; });
    // Calling the callback directly plays the bridge's part on the test thread, with the session
    // as the context. The equal pointer below shows that no new profile was put in.
    CKVCamera::NotificationCallback(nullptr, NOTIFY_CONNECTED, &camera);
    EXPECT_EQ(CKVCameraTestAccess::withProfile(camera, [](CKVCameraDependent* p) { return p; }), first);

    simulator.unplug();
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED));
    ASSERT_TRUE(second.waitFor(NOTIFY_DISCONNECTED));
    for (const auto* recorder : {&m_events, &second}) {
        const auto entries = recorder->entries();
        ASSERT_EQ(entries.size(), 3u);  // the camera's 100, the second 100 raised above, the loss
        EXPECT_EQ(entries[0].code, NOTIFY_CONNECTED);
        EXPECT_EQ(entries[2].code, NOTIFY_DISCONNECTED);
        EXPECT_TRUE(entries[2].hadProfile) << "listeners run before the profile is dropped";
    }
    // The listeners hear of the loss before the profile goes, so a recorded disconnection does not
    // mean that the drop is done. It has to be polled for.
    EXPECT_TRUE(sessiontest::waitUntil([&] { return !CKVCameraTestAccess::hasProfile(camera); }, 5));
    EXPECT_EQ(camera.m_tempFocusMode, 1);
    EXPECT_EQ(camera.m_cachedDriveMode, -1);

    // Found again: a new profile for the firmware the camera has now.
    ASSERT_TRUE(simulator.setProperty(0xD153, 0x0310));
    // The firmware is changed while the camera is unplugged, so the next connection reads 0x0310
    // and gets a different profile type than 0x0410 did.
    simulator.plug();
    // Counts run from the start of the test: the first connection, the one raised by hand and this
    // one make three.
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 3));
    ASSERT_TRUE(second.waitFor(NOTIFY_CONNECTED, 3));
    EXPECT_TRUE(profileIs<CKVCameraDependentQM3>(camera));
    // The second recorder is local to this test while the session lives until TearDown, so it has
    // to be removed before it goes out of scope.
    camera.RemoveNotifyListener(reinterpret_cast<std::uint64_t>(&second));
}

TEST_F(SessionFixture, ACameraChangedWhileTheComputerSleptGetsItsOwnProfile)
{
    camsim::Simulator& before = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    // The name is copied into a string while the lock is held, so the result stays valid after the
    // profile is replaced.
    auto modelOfProfile = [&] {
        return CKVCameraTestAccess::withProfile(
            camera, [](CKVCameraDependent* p) { return p ? std::string(p->GetModelName()) : std::string(); });
    };
    ASSERT_EQ(modelOfProfile(), "Q-M2");
    // The value true announces the sleep and false the wake-up. The cameras are exchanged between
    // the two calls, so the session gets no loss event for the first one.
    EXPECT_EQ(camera.ReceiveNotification(true), 0);
    before.unplug();
    UsbCamera("VLM 40A");
    EXPECT_EQ(camera.ReceiveNotification(false), 0);
    // The bridge reports the connection again without a disconnection in between.
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2));
    // Without a sleep, a repeated connection event keeps the existing profile. Here the profile
    // has to change although no disconnection was heard.
    EXPECT_EQ(m_events.count(NOTIFY_DISCONNECTED), 0u);
    EXPECT_TRUE(camera.IsVLM40A());
    EXPECT_EQ(modelOfProfile(), "VLM 40A");
}

TEST_F(SessionFixture, TheBridgesLateEventsForASessionThatIsGoneAreIgnored)
{
    UsbCamera("Q-M2");
    // After the delete below this pointer dangles on purpose. The callback has to recognise the
    // session as gone from the pointer's value, without reading through it.
    CKVCamera* gone = &OpenConnected();
    // The recorder lets go of the session first, because its callback would otherwise look for the
    // profile in a deleted object.
    m_events.camera = nullptr;
    delete m_camera;
    m_camera = nullptr;
    // The count is taken after the delete, so events raised during the shutdown do not disturb the
    // comparison.
    const std::size_t heard = m_events.entries().size();
    // A bridge session thread that outlived an Exit which timed out still holds that session as its context.
    EXPECT_EQ(CKVCamera::NotificationCallback(nullptr, NOTIFY_DISCONNECTED, gone), 0);
    EXPECT_EQ(CKVCamera::NotificationCallback(nullptr, NOTIFY_CONNECTED, gone), 0);
    EXPECT_EQ(m_events.entries().size(), heard);
}

TEST_F(SessionFixture, NetworkConnectionChoosesTheProfileByModelAndFirmware)
{
    NetworkCamera("VLM 40A", 0x0310);
    // ConnectType has to be in the settings file before the session is opened.
    writeSettings({{"ConnectType", std::int64_t(0x10)}});
    CKVCamera& camera = OpenConnected();
    EXPECT_TRUE(profileIs<CKVCameraDependentZLT1v31>(camera));
    EXPECT_TRUE(camera.IsWifiConnected());
    EXPECT_TRUE(camera.IsVLM40A());
    // The two model checks are kept apart: a VLM 40A must not also count as the other model.
    EXPECT_FALSE(camera.IsVLM40AII());
    EXPECT_EQ(camera.GetAspectParam(), 2);
}

TEST_F(SessionFixture, AModelOfNoKnownNameGetsTheCommonProfileAndTheModeDialCheck)
{
    UsbCamera("Q-X9");
    CKVCamera& camera = OpenConnected();
    EXPECT_TRUE(profileIs<CKVCameraDependentCommon>(camera));
    EXPECT_TRUE(camera.IsCommonModel());
    // The simulator reports its exposure mode, so the camera counts as one with a mode dial.
    EXPECT_TRUE(camera.IsModeDialSupport());
    EXPECT_EQ(camera.GetAutoWBType(), 2);

    // A camera that cannot report its mode has no mode dial.
    ScriptedRsdkApi scripted(CKVCamera::m_pRavelRSDKAPI);
    // The scripted interface wraps the real one and makes only the chosen call fail.
    scripted.failGetMode = true;
    CKVCamera::m_pRavelRSDKAPI = &scripted;
    // The profile already exists and is kept, yet the mode dial check runs again, so the answer
    // can change from true to false.
    CKVCamera::NotificationCallback(nullptr, NOTIFY_CONNECTED, &camera);
    // The real interface goes back before the local wrapper is destroyed, since the static pointer
    // is shared by the whole process and TearDown still closes the session.
    CKVCamera::m_pRavelRSDKAPI = scripted.real;
    EXPECT_FALSE(camera.IsModeDialSupport());
}

TEST_F(SessionFixture, TheApiCodeListDecidesTheBitsOfAProfileThatAsksForIt)
{
    UsbCamera("Q-V2");
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsDeviceInfoExSupport());
    // 0x1375 is listed by every camera that lists properties.
    EXPECT_TRUE(camera.IsBackupSettingsSupport());
    RSDK_DeviceInformation device{};
    long count = 0;
    // The first call passes no array and only learns the count; the second fills a vector of that
    // size.
    ASSERT_EQ(CKVCamera::m_pRavelRSDKAPI->RVL_GetDeviceInfoEx(&device, &count, nullptr), 0);
    std::vector<long> codes(static_cast<std::size_t>(count));
    ASSERT_EQ(CKVCamera::m_pRavelRSDKAPI->RVL_GetDeviceInfoEx(&device, &count, codes.data()), 0);

    // Three profiles made without the session serve as references: one untouched, one given the
    // camera's codes and one given the model's defaults. The table below holds them by reference,
    // so they have to outlive it.
    CKVCameraDependentQV2 asBuilt;
    CKVCameraDependentQV2 withCodes;
    withCodes.SetCapabilityFromAPICodes(codes);
    CKVCameraDependentQV2 withDefaults;
    withDefaults.ApplyDefaultFeatures();
    const struct {
        const char* name;
        ScriptedRsdkApi::ApiCodes answer;
        const CKVCameraDependent& expected;
    } cases[] = {
        {"the listed codes", ScriptedRsdkApi::ApiCodes::Real, withCodes},
        {"the list cannot be read: the model's defaults", ScriptedRsdkApi::ApiCodes::Fail, withDefaults},
        {"no codes: the profile as built", ScriptedRsdkApi::ApiCodes::None, asBuilt},
    };
    ScriptedRsdkApi scripted(CKVCamera::m_pRavelRSDKAPI);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this release the connection event would keep the old profile, and the scripted
        // answer would have no effect on it.
        camera.ReleaseCameraDependent();
        scripted.apiCodes = c.answer;
        CKVCamera::m_pRavelRSDKAPI = &scripted;
        CKVCamera::NotificationCallback(nullptr, NOTIFY_CONNECTED, &camera);
        CKVCamera::m_pRavelRSDKAPI = scripted.real;
        for (int word : {0, 1}) {
            const auto got = CKVCameraTestAccess::withProfile(
                camera, [word](CKVCameraDependent* p) { return p ? p->GetCapabilityWord(word) : 0; });
            EXPECT_EQ(got, c.expected.GetCapabilityWord(word)) << "word " << word;
        }
    }
    // This keeps the cases meaningful: if the defaults equalled the profile as built, a failed
    // list and an empty one could not be told apart.
    EXPECT_NE(withDefaults.GetCapabilityWord(1), asBuilt.GetCapabilityWord(1));
}
