// The tether service end to end: pictures shot on camsim land in the destination folder through the real bridge,
// SDK and transports, named as the naming rules say, byte-exact, none lost and none twice.
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "../../files/tests/FileSizeLimit.h"
#include "ServiceFixture.h"
#include "camsim/ImageFactory.h"
#include "camsim/VendorCodes.h"
#include "testsupport/TempDir.h"

using tethertest::EventRecord;
using tethertest::expectSameBytes;
using tethertest::landedFiles;
using tethertest::ServiceFixture;
using tethertest::waitUntil;

namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// The map keeps its keys sorted, so the names come out in byte order, whatever order the files
// landed in. The expected lists in the tests rely on this: KRVL0002.JPG stands before
// KRVL0002.RQX.
std::vector<std::string> namesOf(const Files& files)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    return names;
}

// Writes a settings file from a listener of the camera session (the way the folder panel's answer arrives).
struct FolderAnswer {
    ServiceFixture* fixture = nullptr;
    std::function<void()> onAsk;
    // Atomic because the listener raises it on a thread of the service while the test polls it.
    std::atomic<int> asked{0};
};

}  // namespace

class ServiceEndToEnd : public ServiceFixture {
protected:
    // Settings and camera have to be in place before StartService, since the service reads the one
    // and looks for the other as it starts. The camera comes back through a reference because the
    // ASSERT macros work only in functions that return void.
    void Connect(camsim::Simulator*& camera, std::uint64_t imageBytes = 0, const host::plist::Dictionary& settings = {})
    {
        WriteSettings(settings);
        camera = &UsbCamera(imageBytes);
        StartService();
        ASSERT_FALSE(m_service->StartFailed());
        ASSERT_TRUE(m_service->Camera() && m_service->Camera()->m_bInitialized);
        ASSERT_TRUE(WaitConnected());
    }

    // Where the service keeps the pictures it could not save before it stopped.
    std::string RecoveryFolder()
    {
        // Finds the folder the way the service's own RecoveryFolder does, but without creating it.
        // It needs the live bridge, so call it before the service is shut down.
        char folder[4096] = {};
        m_service->Camera()->m_pRavel->GetDefaultFolder(folder, 0);
        return RecoveredPicturesFolder(folder);
    }

    // Registered as a plain function pointer, so the FolderAnswer arrives through context and has
    // to outlive the registration. The count rises before onAsk runs, so a test that sees it
    // cannot assume that onAsk has finished.
    static long answerFolder(RSDK_HANDLE, long code, void* context)
    {
        auto* answer = static_cast<FolderAnswer*>(context);
        if (code == SAVE_EVENT_ASK_FOLDER) {
            ++answer->asked;
            answer->onAsk();
        }
        return 0;
    }
};

TEST_F(ServiceEndToEnd, AMixLandsByteExactUnderTheCamerasOwnNames)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera);
    camera->shoot(camsim::ImageKind::Jpeg);
    camera->shoot(camsim::ImageKind::RawJpeg);
    camera->shoot(camsim::ImageKind::Heif);
    // Three shots make four files, because the RAW and JPEG pair lands as two files with the same
    // number.
    const Files files = WaitForFiles(4, destination());
    EXPECT_EQ(namesOf(files),
              (std::vector<std::string>{"KRVL0001.JPG", "KRVL0002.JPG", "KRVL0002.RQX", "KRVL0003.heic"}));
    expectSameBytes(files, Shots());
}

TEST_F(ServiceEndToEnd, WithoutCameraNamesTheShotNumberingNamesThemAndPairsShareABase)
{
    camsim::Simulator* camera = nullptr;
    // With UseSerialTag set, the files take SHOT numbers instead of the camera's own KRVL names;
    // the pair still uses up one number.
    Connect(camera, 0, {{"UseSerialTag", std::int64_t(1)}});
    camera->shoot(camsim::ImageKind::Jpeg);
    camera->shoot(camsim::ImageKind::RawJpeg);
    camera->shoot(camsim::ImageKind::Heif);
    const Files files = WaitForFiles(4, destination());
    EXPECT_EQ(namesOf(files),
              (std::vector<std::string>{"SHOT0001.JPG", "SHOT0002.JPG", "SHOT0002.RQX", "SHOT0003.heic"}));
    expectSameBytes(files, Shots());
    // The file holds the next free number: 1 to 3 are used, so it reads 4.
    EXPECT_EQ(testsupport::readFile(destination() + "/.seq"), "4");
}

TEST_F(ServiceEndToEnd, FolderSyncSavesIntoTheCamerasFolder)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera, 0, {{"FolderSync", true}});
    camera->shoot(camsim::ImageKind::RawJpeg);
    const Files files = WaitForFiles(2, destination());
    const std::string folder = camsim::imageFolderName(1);
    // The map's keys are paths relative to the destination, so the camera's folder appears in
    // front of each name.
    EXPECT_EQ(namesOf(files), (std::vector<std::string>{folder + "/KRVL0001.JPG", folder + "/KRVL0001.RQX"}));
    expectSameBytes(files, Shots());
}

TEST_F(ServiceEndToEnd, UnplugAndReplugLoseNothing)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera);
    camera->shoot(camsim::ImageKind::Jpeg);
    WaitForFiles(1, destination());
    camera->unplug();
    // The removal has to be noticed before the camera is plugged in again. Otherwise WaitConnected
    // could succeed on the old connection and the test would not cover a reconnect.
    ASSERT_TRUE(waitUntil([&] { return !m_service->Devices().IsConnected(); }));
    camera->plug();
    ASSERT_TRUE(WaitConnected());
    camera->shoot(camsim::ImageKind::RawJpeg);
    // The count includes the file from before the unplugging: one JPEG, then a pair.
    const Files files = WaitForFiles(3, destination());
    EXPECT_EQ(files.size(), 3u);
    expectSameBytes(files, Shots());
}

TEST_F(ServiceEndToEnd, AConnectionCutMidTransferIsReadAgainOnce)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera, 3 << 20);
    // The picture has 3 MiB and the connection is cut after 1 MiB, so the first transfer cannot be
    // complete. A single file with the right bytes shows that the picture was read again and that
    // neither a part nor a duplicate was left.
    camera->dropAfter(1 << 20);
    camera->shoot(camsim::ImageKind::Jpeg);
    const Files files = WaitForFiles(1, destination());
    EXPECT_EQ(files.size(), 1u);
    expectSameBytes(files, Shots());
}

TEST_F(ServiceEndToEnd, ADeletedDestinationAsksForAnotherFolderAndSavesThere)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera);
    const std::string chosen = m_home.path() + "/Chosen";
    FolderAnswer answer;
    // Plays the user's answer: the folder is created first and then entered in the settings, so
    // the service never reads a path that does not exist yet.
    answer.onAsk = [&] {
        mkdir(chosen.c_str(), 0755);
        WriteSettings({{"StorageSavePath", chosen}});
    };
    m_service->Camera()->AddNotifyListener(42, &answerFolder, &answer);
    std::filesystem::remove_all(destination());
    camera->shoot(camsim::ImageKind::RawJpeg);
    const Files files = WaitForFiles(2, chosen);
    m_service->Camera()->RemoveNotifyListener(42);
    // Both files of the pair are saved after a single question; the second one finds the new
    // folder already in the settings.
    EXPECT_EQ(answer.asked.load(), 1);
    EXPECT_EQ(namesOf(files), (std::vector<std::string>{"KRVL0001.JPG", "KRVL0001.RQX"}));
    expectSameBytes(files, Shots());
}

TEST_F(ServiceEndToEnd, AFullDestinationLeavesNothingHalfWrittenAndSavesOnceThereIsRoom)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera, 1 << 20);
    // Limits files to 64 KiB in this process, so writing the 1 MiB picture fails part of the way
    // through, much as on a full disk.
    ScopedFileSizeLimit limit(64 << 10);
    ASSERT_TRUE(limit.isSet());
    Files whileFull;
    FolderAnswer answer;
    answer.onAsk = [&] {
        // The folder is listed before the limit is lifted. In the other order a retry could
        // already have written the finished file, and the check for leftovers would mean nothing.
        whileFull = landedFiles(destination());
        limit.lift();
    };
    m_service->Camera()->AddNotifyListener(42, &answerFolder, &answer);
    camera->shoot(camsim::ImageKind::Jpeg);
    const Files files = WaitForFiles(1, destination());
    m_service->Camera()->RemoveNotifyListener(42);
    EXPECT_EQ(answer.asked.load(), 1);
    EXPECT_TRUE(whileFull.empty()) << "a file was left while the disk was full";
    expectSameBytes(files, Shots());
}

// JPEG linked to a program, RAW to an installed application's desktop entry: each file of the pair starts its own.
TEST_F(ServiceEndToEnd, TheLinkedApplicationsGetTheirArgumentsAndTheSavedPath)
{
    // A program that writes its arguments, one a line, into a file that appears whole.
    auto recorder = [&](const std::string& name) {
        const std::string script = m_home.file(name + ".sh"), out = m_home.file(name + ".args");
        // The arguments go to a .tmp file that is then renamed, so once the final name exists its
        // content is complete.
        testsupport::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out +
                                           ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n");
        chmod(script.c_str(), 0755);
        return std::make_pair(script, out);
    };
    const auto [jpegApp, jpegOut] = recorder("jpeg");
    const auto [rawApp, rawOut] = recorder("raw");
    // Lies under the fixture's temporary home, in the place where a user's own desktop entries are
    // looked up.
    const std::string entry = m_home.file(".local/share/applications/org.example.Linked.desktop");
    std::filesystem::create_directories(std::filesystem::path(entry).parent_path());
    testsupport::writeFile(entry,
                           "[Desktop Entry]\nType=Application\nName=Linked\nExec=" + rawApp + " --from-entry %F\n");
    camsim::Simulator* camera = nullptr;
    Connect(camera, 0,
            {{"JPEGAppPath", jpegApp},
             {"JPEGAppOption", std::string("-tethered jpeg")},
             {"RAWAppPath", entry},
             {"RAWAppOption", std::string("-tethered raw")}});
    camera->shoot(camsim::ImageKind::RawJpeg);
    WaitForFiles(2, destination());
    // The programs start after the saves and run on their own, so the files having landed does not
    // mean the recorders are done.
    ASSERT_TRUE(waitUntil([&] { return access(jpegOut.c_str(), F_OK) == 0 && access(rawOut.c_str(), F_OK) == 0; }, 10));
    // The option text is split at its space into two arguments, and the saved path follows as the
    // last one.
    EXPECT_EQ(testsupport::readFile(jpegOut), "-tethered\njpeg\n" + destination() + "/KRVL0001.JPG\n");
    // The entry's own argument comes first, then the configured options, and the path takes the
    // place of %F.
    EXPECT_EQ(testsupport::readFile(rawOut), "--from-entry\n-tethered\nraw\n" + destination() + "/KRVL0001.RQX\n");
}

TEST_F(ServiceEndToEnd, ANetworkCameraByAddress)
{
    std::string address;
    // The address is known only once the simulated camera exists, so the camera is created before
    // the settings that name it. Connect is not used because it sets up a USB camera.
    camsim::Simulator& camera = NetworkCamera("Q-M3", &address);
    WriteSettings(
        {{"ConnectType", std::int64_t(0x20)}, {"WiFiDetectionMethod", std::int64_t(1)}, {"CameraIPAddress", address}});
    StartService();
    ASSERT_TRUE(WaitConnected());
    camera.shoot(camsim::ImageKind::RawJpeg);
    const Files files = WaitForFiles(2, destination());
    EXPECT_EQ(namesOf(files), (std::vector<std::string>{"KRVL0001.JPG", "KRVL0001.RQX"}));
    expectSameBytes(files, Shots());
}

TEST_F(ServiceEndToEnd, AMissingBridgeShowsTheStartupAlertAndStartsNothing)
{
    // Points the service at a bridge that does not exist. The start must then fail as a whole: no
    // camera object is made, and the alert is shown exactly once.
    StartService(m_home.file("Resources/Ravel.bundle"));
    EXPECT_TRUE(m_service->StartFailed());
    EXPECT_EQ(m_service->Camera(), nullptr);
    EXPECT_EQ(s_startupAlerts, 1);
}

// The application binary itself, with the temporary home of the fixture: it tethers, and SIGTERM ends it in order.
TEST_F(ServiceEndToEnd, TheApplicationTethersAndEndsOnSigterm)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ASSERT_TRUE(LaunchApplication(camera));
    // The application is a separate process with no service object to ask, so a fixed pause stands
    // in for WaitConnected.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    camera.shoot(camsim::ImageKind::RawJpeg);
    const Files files = WaitForFiles(2, destination());
    expectSameBytes(files, Shots());
    ExpectApplicationEndsOnSigterm();
}

TEST_F(ServiceEndToEnd, MovieModeStopsFollowingTheSettingsUntilTheCameraLeavesIt)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera);
    EventRecord events;
    m_service->Camera()->AddNotifyListener(43, &EventRecord::record, &events);
    m_service->ClearCameraCondition();                        // the next round reports every setting again
    ASSERT_TRUE(waitUntil([&] { return events.has(101); }));  // settings are followed
    events.take();

    // The movie mode in both forms the service may ask the camera for: its mode and its drive mode.
    camera->setProperty(camsim::prop::ShootingMode, 0x103);
    camera->setProperty(camsim::prop::DriveMode, 8);
    ASSERT_TRUE(waitUntil([&] { return events.has(105); }));
    std::vector<long> entering = events.take();
    // Earlier rounds may have added events, so only the last two are fixed: one more settings
    // event, and then 105 for entering movie mode.
    ASSERT_GE(entering.size(), 2u);
    EXPECT_EQ(entering[entering.size() - 2], 101);
    EXPECT_EQ(entering.back(), 105);
    EXPECT_TRUE(m_service->IsMovieModeOn());

    // One second without any event shows that the rounds no longer report settings. The list is
    // compared with an empty one, so any other code would fail the test as well.
    host::RunLoop::main().runFor(1.0);
    EXPECT_EQ(events.take(), std::vector<long>{}) << "settings followed while filming";

    // Both properties go back, because either of them may be the one the service reads.
    camera->setProperty(camsim::prop::ShootingMode, 0);
    camera->setProperty(camsim::prop::DriveMode, 1);
    ASSERT_TRUE(waitUntil([&] { return events.has(106); }));
    // The 106 has to come before any settings event: leaving movie mode is reported first, and
    // following the settings resumes after it.
    EXPECT_EQ(events.take().front(), 106);
    EXPECT_FALSE(m_service->IsMovieModeOn());
    m_service->Camera()->RemoveNotifyListener(43);
}

TEST_F(ServiceEndToEnd, ShutdownRequestEndsABulbExposureAndCallsBackAndMediaNamesAreRead)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera, 0, {{"UseSerialTag", std::int64_t(1)}});
    camera->shoot(camsim::ImageKind::Jpeg);
    const Files files = WaitForFiles(1, destination());
    ASSERT_EQ(namesOf(files), std::vector<std::string>{"SHOT0001.JPG"});
    std::string name, folder;
    // The file was saved as SHOT0001.JPG, yet the camera's own file and folder names come back, so
    // they are read from the picture's data and not from its path.
    EXPECT_EQ(m_service->GetMediaFileName(destination() + "/SHOT0001.JPG", name, folder, 0), 1);
    EXPECT_EQ(name, camsim::imageFileName(1, camsim::ImageFormat::Jpeg));
    EXPECT_EQ(folder, camsim::imageFolderName(1));
    EXPECT_EQ(m_service->GetMediaFileName(m_home.file("missing.JPG"), name, folder, 0), 0);

    // 3 is one of the two modes that ShutdownRequest treats as bulb, so this leads it into the
    // branch that closes the exposure.
    m_service->Camera()->m_pRavel->SetShootMode(static_cast<ShootMode>(3));
    int calls = 0;
    // The lambda captures nothing and so converts to the plain function pointer; the counter
    // travels as the void pointer. The callback runs before ShutdownRequest returns, so the count
    // can be checked at once.
    m_service->ShutdownRequest([](void* count) { ++*static_cast<int*>(count); }, &calls);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(static_cast<long>(m_service->Camera()->m_pRavel->GetShootMode()), 0);
}

namespace {

// What each event 102 announced, read while the listener runs.
struct Announcements {
    std::mutex lock;
    std::vector<long> codes;  // 102, 124 and 125 in order
    struct Image {
        std::uint32_t format;
        std::uint64_t size;
        bool preview;
    };
    std::vector<Image> images;
    CKVCamera* camera = nullptr;
    // Copies the facts while the callback runs, because the service drops m_pAnnouncedImage right
    // after it. Keeping the pointer for later would leave it dangling. Codes other than the three
    // of interest are ignored, so the sequence stays exact.
    static long record(RSDK_HANDLE, long code, void* context)
    {
        auto* self = static_cast<Announcements*>(context);
        if (code != 102 && code != SAVE_EVENT_STARTED && code != SAVE_EVENT_ENDED)
            return 0;
        std::lock_guard<std::mutex> hold(self->lock);
        self->codes.push_back(code);
        if (code == 102 && self->camera->m_pAnnouncedImage) {
            const CCameraData* image = self->camera->m_pAnnouncedImage;
            self->images.push_back({image->format, image->GetSize(), image->isPreview != 0});
        }
        return 0;
    }
};

}  // namespace

TEST_F(ServiceEndToEnd, EachSavedFileIsAnnouncedAfterItsSaveWithTheRawsEmbeddedJpeg)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera);
    Announcements seen;
    // Set before the listener is registered, since record follows this pointer on the first 102.
    seen.camera = m_service->Camera();
    m_service->Camera()->AddNotifyListener(44, &Announcements::record, &seen);
    camera->shoot(camsim::ImageKind::Raw);
    const Files files = WaitForFiles(1, destination());
    // The file can be visible before its announcement, so landing is not enough to wait for. By
    // then 124 has been recorded, so a 102 at the end can only be the one after the save and not
    // the preview's.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> hold(seen.lock);
        return !seen.codes.empty() && seen.codes.back() == 102;
    }));
    m_service->Camera()->RemoveNotifyListener(44);
    const std::uint64_t rawSize = files.begin()->second.size();

    std::lock_guard<std::mutex> hold(seen.lock);
    // The camera's buffer holds one frame, so its preview is announced before the picture is read; the save is
    // bracketed by 124 and 125, and then the RAW's embedded JPEG is announced, not the RAW itself.
    EXPECT_EQ(seen.codes, (std::vector<long>{102, SAVE_EVENT_STARTED, SAVE_EVENT_ENDED, 102}));
    ASSERT_EQ(seen.images.size(), 2u);
    EXPECT_TRUE(seen.images[0].preview);
    const auto& thumbnail = seen.images[1];
    EXPECT_FALSE(thumbnail.preview);
    // 0 is the format AnnounceThumbnail gives to the extracted JPEG; announcing the RAW itself
    // would show the RAW format here.
    EXPECT_EQ(thumbnail.format, 0u);
    EXPECT_GT(thumbnail.size, 0u);
    // An embedded JPEG is only a part of the RAW, so an equal size would mean that the whole
    // picture was announced.
    EXPECT_LT(thumbnail.size, rawSize);
}

TEST_F(ServiceEndToEnd, QuittingWhileASaveKeepsFailingKeepsThePictureAndEndsTheThreadsPromptly)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera);
    FolderAnswer answer;
    answer.onAsk = [] {};  // nobody picks a folder
    m_service->Camera()->AddNotifyListener(42, &answerFolder, &answer);
    std::filesystem::remove_all(destination());
    camera->shoot(camsim::ImageKind::Jpeg);
    ASSERT_TRUE(waitUntil([&] { return answer.asked.load() >= 2; }));  // asked again after each retry
    // Once the camera has no objects left, the service holds the only copy of the picture.
    // Quitting before this point would not test whether that copy is kept.
    ASSERT_TRUE(waitUntil([&] { return camera->objectHandles().empty(); })) << "the camera keeps the picture";
    m_service->Camera()->RemoveNotifyListener(42);
    // Asked for now, because the bridge that knows the folder is gone after the service is reset.
    const std::string recovered = RecoveryFolder();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_service->Shutdown());
    // Far shorter than an endless series of retries: the stop has to interrupt the wait between
    // two attempts.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    m_service.reset();
    // The camera deleted it once its bytes arrived: the copy kept in the recovery folder is the only one.
    const Files kept = landedFiles(recovered);
    EXPECT_EQ(namesOf(kept), std::vector<std::string>{"KRVL0001.JPG"});
    expectSameBytes(kept, Shots());
    // Searches the whole temporary home for a file with the picture's name outside the recovery
    // folder, so a leftover in any other place fails the test too.
    for (const auto& [name, bytes] : landedFiles(m_home.path(), true)) {
        if (name.find("Recovered/") == std::string::npos) {
            EXPECT_EQ(name.find("KRVL"), std::string::npos) << name << " was left although no save succeeded";
        }
    }
}

// A folder panel nobody answers: the retries go on, and once the folder takes files again saving resumes and the
// request is withdrawn. Each way of spoiling the save folder, with its repair.
TEST_F(ServiceEndToEnd, AFolderRepairedWhileTheRequestIsOpenResumesSavingAtOnceWithNothingLost)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera, 1 << 20);
    // Stands for an open folder panel: the listener blocks inside the request until the service
    // withdraws it. The withdrawal has to arrive on another thread, as the asking one is held
    // here.
    struct Unanswered {
        std::mutex lock;
        std::condition_variable withdrawn;
        int asked = 0;
        bool released = false;
        static long listen(RSDK_HANDLE, long code, void* context)
        {
            auto* self = static_cast<Unanswered*>(context);
            std::unique_lock<std::mutex> hold(self->lock);
            if (code == SAVE_EVENT_ASK_FOLDER) {
                ++self->asked;
                // Waiting releases the mutex, which lets the withdrawal set released and lets
                // askedCount read the counter meanwhile. The predicate also covers a withdrawal
                // that came first, in which case the call returns at once.
                self->withdrawn.wait(hold, [self] { return self->released; });
            } else if (code == SAVE_EVENT_FOLDER_REQUEST_WITHDRAWN) {
                self->released = true;
                self->withdrawn.notify_all();
            }
            return 0;
        }
        int askedCount()
        {
            std::lock_guard<std::mutex> hold(lock);
            return asked;
        }
        bool wasWithdrawn()
        {
            std::lock_guard<std::mutex> hold(lock);
            return released;
        }
        // Without this, released would still be true from the case before, and the next request
        // would return immediately instead of staying open.
        void reset()
        {
            std::lock_guard<std::mutex> hold(lock);
            asked = 0;
            released = false;
        }
    } panel;
    m_service->Camera()->AddNotifyListener(42, &Unanswered::listen, &panel);

    // Engaged only between spoiling and repairing in the last case: emplace sets the limit, and
    // reset destroys the object and with it the limit.
    std::optional<ScopedFileSizeLimit> full;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil, repair;
    } cases[] = {
        {"deleted", [](const std::string& f) { std::filesystem::remove_all(f); },
         [](const std::string& f) { mkdir(f.c_str(), 0755); }},
        {"replaced by a file",
         [](const std::string& f) {
             std::filesystem::remove_all(f);
             testsupport::writeFile(f, "a file");
         },
         [](const std::string& f) {
             unlink(f.c_str());
             mkdir(f.c_str(), 0755);
         }},
        {"full", [&](const std::string&) { full.emplace(64 << 10); }, [&](const std::string&) { full.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a folder of its own, so files from an earlier case cannot satisfy the
        // waits below.
        const std::string folder = m_home.file(std::string("save-") + c.what);
        mkdir(folder.c_str(), 0755);
        WriteSettings({{"StorageSavePath", folder}});
        // The folder is spoiled before the shot, so the first attempt to save already fails.
        c.spoil(folder);
        panel.reset();
        camera->shoot(camsim::ImageKind::Jpeg);
        ASSERT_TRUE(waitUntil([&] { return panel.askedCount() == 1; }));
        camera->shoot(camsim::ImageKind::Jpeg);  // waits on the camera meanwhile
        host::RunLoop::main().runFor(1.2);       // retries, and no second request
        EXPECT_EQ(panel.askedCount(), 1);

        c.repair(folder);
        const auto repaired = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitUntil([&] { return !landedFiles(folder).empty(); }));
        // Saving has to resume from the service's own retries, as nobody answers the panel; the
        // bound allows for a few of them.
        EXPECT_LT(std::chrono::steady_clock::now() - repaired, std::chrono::seconds(2));
        // Two files: the one whose save kept failing, and the one shot while the request was open.
        const Files files = WaitForFiles(2, folder);
        EXPECT_TRUE(panel.wasWithdrawn()) << "the request was not withdrawn";
        const auto shots = Shots();
        ASSERT_GE(shots.size(), 2u);
        // Shots() grows over all the cases while the folder holds only this case's pictures, so
        // just the last two shots are compared. In the third case these are the fifth and sixth.
        expectSameBytes(files, {shots.end() - 2, shots.end()});
    }
    m_service->Camera()->RemoveNotifyListener(42);
}

TEST_F(ServiceEndToEnd, UnchangedSettingsRaiseNothingAndAWhiteBalanceChangeRaisesOneSettingsEvent)
{
    camsim::Simulator* camera = nullptr;
    Connect(camera);
    EventRecord events;
    m_service->Camera()->AddNotifyListener(44, &EventRecord::record, &events);
    // Makes the next round report all settings as new, which proves that the listener works before
    // the test looks for silence.
    m_service->ClearCameraCondition();
    ASSERT_TRUE(waitUntil([&] { return events.has(101); }));
    host::RunLoop::main().runFor(1.0);  // let the round that reported everything settle
    // Drops what has been recorded so far, so that the check below sees only events raised by
    // later rounds.
    events.take();

    host::RunLoop::main().runFor(1.5);
    EXPECT_FALSE(events.has(101)) << "identical condition blocks are not a change";

    ASSERT_TRUE(camera->setProperty(camsim::prop::WhiteBalance, 4));
    ASSERT_TRUE(waitUntil([&] { return events.has(101); }));
    // Waits on after the first event, so that a second one for the same change would be counted.
    // Stopping at the first could not tell one event from two.
    host::RunLoop::main().runFor(1.5);
    const std::vector<long> after = events.take();
    EXPECT_EQ(std::count(after.begin(), after.end(), 101L), 1);
    m_service->Camera()->RemoveNotifyListener(44);
}
