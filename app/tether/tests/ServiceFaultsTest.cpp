// The application binary against hostile settings and process and disk faults, through the real bridge, SDK and
// transports against camsim: a settings file that does not say what to transfer, a full file system under both the
// destination and the recovery folder at SIGTERM, and a SIGKILL while a picture is being saved. Every picture the
// camera deleted is found afterwards.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

std::string applicationPath() { return std::string(OMBRIX_TEST_APP_DIR) + "/Contents/MacOS/Ombrix"; }

std::vector<std::uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::uint64_t> sizeOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

// The command that runs a shell script in a mount namespace of its own (as root, or as a user mapped to root where
// user namespaces are allowed); empty where neither can mount a file system.
std::vector<std::string> privateMountCommand(const std::string& probeFolder)
{
    const std::vector<std::vector<std::string>> candidates = {
        {"unshare", "--mount", "--propagation", "private"},
        {"unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"},
    };
    for (const auto& candidate : candidates) {
        std::vector<std::string> argv = candidate;
        argv.insert(argv.end(), {"sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$1\"", "sh", probeFolder});
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        pid_t child = -1;
        int status = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&child, "unshare", &actions, nullptr, args.data(), environ) == 0)
            waitpid(child, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return candidate;
    }
    return {};
}

}  // namespace

class ServiceFaults : public ServiceFixture {
protected:
    void TearDown() override
    {
        if (m_application > 0 && waitpid(m_application, nullptr, WNOHANG) == 0) {
            kill(m_application, SIGKILL);
            waitpid(m_application, nullptr, 0);
        }
        ServiceFixture::TearDown();
    }

    // Starts the application offscreen, its standard error into a file, behind the given command (none: as it
    // is); true once it holds a session with the camera.
    bool Launch(const camsim::Simulator& camera, const std::vector<std::string>& before = {}, rlim_t fileSizeLimit = 0)
    {
        // The session of an application that ended must be gone first.
        if (!waitUntil([&] { return !camera.sessionOpen(); }, 40))
            return false;
        testsupport::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
        m_stderr = m_home.file("stderr-" + std::to_string(++m_launches));
        std::vector<std::string> argv = before;
        argv.push_back(applicationPath());
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, m_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A write limit kills the application at its first write past it (SIGXFSZ at its default); it is
        // inherited at the start, and this process keeps its own.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t fileSize;
        sigemptyset(&fileSize);
        sigaddset(&fileSize, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &fileSize);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        rlimit own{}, ownCore{};
        getrlimit(RLIMIT_FSIZE, &own);
        getrlimit(RLIMIT_CORE, &ownCore);
        void (*ownAction)(int) = SIG_DFL;
        if (fileSizeLimit) {
            ownAction = signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, own.rlim_max}, noCore{0, ownCore.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
            setrlimit(RLIMIT_CORE, &noCore);
        }
        const int spawned = posix_spawnp(&m_application, args[0], &actions, &attributes, args.data(), environ);
        if (fileSizeLimit) {
            setrlimit(RLIMIT_FSIZE, &own);
            setrlimit(RLIMIT_CORE, &ownCore);
            signal(SIGXFSZ, ownAction);
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 && waitUntil([&] { return camera.sessionOpen(); }, 40);
    }
    std::string Told() const { return testsupport::readFile(m_stderr); }
    void KillApplication()
    {
        kill(m_application, SIGKILL);
        waitpid(m_application, nullptr, 0);
        m_application = -1;
    }

    // A folder of the user's for XDG_RUNTIME_DIR, on the file system of the temporary home.
    std::string RuntimeFolder()
    {
        const std::string folder = m_home.file("run");
        mkdir(folder.c_str(), 0700);
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_RUNTIME_DIR", folder));
        return folder;
    }

    std::string m_stderr;
    int m_launches = 0;
};

// Without the four keys, or with strings in their place, the file reads as a new file has it: both kinds are
// transferred and saved, and both are kept on the card.
TEST_F(ServiceFaults, ASettingsFileThatDoesNotSayWhatToTransferSavesAndKeepsAsANewFileDoes)
{
    RuntimeFolder();
    const std::string settings = settingsFolder() + "/settings.plist";
    struct Case {
        const char* what;
        host::plist::Dictionary flags;
    } cases[] = {
        {"without the four keys", {}},
        {"with strings", {{"TransferJPEG", "NO"}, {"TransferRAW", "no"}, {"CardJPEG", "0"}, {"CardRAW", "false"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::plist::Dictionary keys = {{"ConnectType", std::int64_t(1)}, {"StorageSavePath", destination()}};
        keys.insert(c.flags.begin(), c.flags.end());
        std::filesystem::create_directories(settingsFolder());
        ASSERT_TRUE(host::plist::writeXmlFile(settings, host::plist::Value(keys)));
        camsim::Simulator& camera = UsbCamera();
        camera.setProperty(camsim::prop::MediaRecord, 4);  // nothing on the card
        ASSERT_TRUE(Launch(camera));
        camera.shoot(camsim::ImageKind::RawJpeg);
        const Files files = WaitForFiles(2, destination());
        EXPECT_EQ(files.size(), 2u);
        expectSameBytes(files, Shots());
        EXPECT_TRUE(waitUntil([&] { return camera.property(camsim::prop::MediaRecord) == 1; }, 30))
            << "the card records " << camera.property(camsim::prop::MediaRecord).value_or(-1);
        ExpectApplicationEndsOnSigterm();
        m_cameras.clear();
        m_shots.clear();
        std::filesystem::remove_all(destination());
        mkdir(destination().c_str(), 0755);
    }
}

// The destination and the recovery folder lie on one file system, and it is full: the picture the camera has
// deleted waits in memory while the saves retry, the next one stays on the camera, and at SIGTERM the picture is
// kept on another file system of the user's, whose path standard error names. Nothing is lost.
TEST_F(ServiceFaults, AtSigtermWithTheDestinationAndTheRecoveryFolderOnOneFullFileSystemThePictureIsKeptElsewhere)
{
    const std::string full = m_home.file("full"), stage = m_home.file("stage");
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    const std::vector<std::string> privateMount = privateMountCommand(full);
    if (privateMount.empty())
        GTEST_SKIP() << "no file system can be mounted here";
    const std::string runtime = RuntimeFolder();

    // What the full file system holds, staged on the home's and copied in once it is mounted: the settings, the
    // destination and the recovery folder; then it is filled.
    const std::string destinationOnFull = full + "/Tethered", dataOnFull = full + "/data";
    const std::string hostFolder = "/data/com.korvalux/KORVALUX Ombrix";
    std::filesystem::create_directories(stage + hostFolder + "/CONDITIONS");
    std::filesystem::create_directories(stage + hostFolder + "/Recovered");
    std::filesystem::create_directories(stage + "/Tethered");
    ASSERT_TRUE(host::plist::writeXmlFile(stage + hostFolder + "/CONDITIONS/settings.plist",
                                          host::plist::Value(host::plist::Dictionary{
                                              {"TransferJPEG", true},
                                              {"TransferRAW", true},
                                              {"CardJPEG", true},
                                              {"CardRAW", true},
                                              {"ConnectType", std::int64_t(1)},
                                              {"StorageSavePath", destinationOnFull},
                                          })));
    m_env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_DATA_HOME", dataOnFull));
    std::vector<std::string> wrapper = privateMount;
    wrapper.insert(wrapper.end(), {"sh", "-c",
                                   "mount -t tmpfs -o size=2m tmpfs \"$1\" && cp -a \"$2/.\" \"$1/\" && "
                                   "{ cat /dev/zero > \"$1/filler\" 2>/dev/null; true; } && exec \"$3\"",
                                   "sh", full, stage});

    camsim::Simulator& camera = UsbCamera(1 << 20);
    ASSERT_TRUE(Launch(camera, wrapper)) << Told();
    camera.shoot(camsim::ImageKind::Jpeg);
    ASSERT_TRUE(waitUntil([&] { return EventCount("object-deleted 1") == 1; }, 30)) << Told();
    camera.shoot(camsim::ImageKind::Jpeg);
    ASSERT_TRUE(waitUntil([&] { return camera.objectHandles().size() == 1; }));
    host::RunLoop::main().runFor(1.5);  // the saves retry meanwhile
    EXPECT_EQ(camera.objectHandles().size(), 1u) << "a picture was read while the destination could not take it";

    ExpectApplicationEndsOnSigterm();
    const std::string kept = runtime + "/Ombrix-Recovered/KRVL0001.JPG";
    const std::string told = Told();
    EXPECT_NE(told.find("was kept in " + kept), std::string::npos) << told;
    const auto shots = Shots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(bytesOf(kept), shots[0]);
    EXPECT_EQ(camera.objectHandles().size(), 1u) << "the second picture stays on the camera";
    EXPECT_EQ(EventCount("object-deleted 2"), 0u);
    EXPECT_EQ(told.find("is lost"), std::string::npos) << told;
}

// A kill while a picture is saved, a SIGKILL after all its bytes are written or a write limit part-way through them:
// at the next start the whole picture is in the destination under its own name, the part in the recovery folder
// with the balloon that says so, and the user's files of the same form are still there.
TEST_F(ServiceFaults, AfterASigkillWhileSavingTheNextStartFinishesThePictureAndLeavesTheUsersFilesAlone)
{
    RuntimeFolder();
    WriteSettings();
    std::filesystem::create_directories(destination() + "/2026 trip");
    testsupport::writeFile(destination() + "/notes.___", "the user's notes");
    testsupport::writeFile(destination() + "/2026 trip/old.____", "an old file of the user's");
    const std::string recovered = m_home.path() + "/data/com.korvalux/KORVALUX Ombrix/Recovered";
    camsim::Simulator& camera = UsbCamera(32 << 20);

    enum class Kill { AfterTheBytes, PartWay };
    for (const Kill when : {Kill::AfterTheBytes, Kill::PartWay}) {
        SCOPED_TRACE(when == Kill::AfterTheBytes ? "after the bytes" : "part-way");
        std::string name, tries;
        std::uint64_t written = 0, size = 0;
        // After the bytes: SIGKILL once the temporary holds them all; a try whose rename came first is repeated
        // with the next picture. Part-way: a write limit of the process kills it in the middle of the write.
        constexpr rlim_t kPart = 4 << 20;
        for (int attempt = 0; attempt < 6 && name.empty(); ++attempt) {
            ASSERT_TRUE(Launch(camera, {}, when == Kill::PartWay ? kPart : 0)) << Told();
            const std::size_t shot = Shots().size();
            camera.shoot(camsim::ImageKind::Jpeg);
            ASSERT_TRUE(waitUntil([&] { return Shots().size() > shot; }));
            size = Shots()[shot].size();
            const std::string candidate = camsim::imageFileName(static_cast<std::uint32_t>(shot) + 1,
                                                                camsim::ImageFormat::Jpeg);
            const std::string temporary = destination() + "/" + candidate.substr(0, candidate.rfind('.')) + ".___";
            const std::string final = destination() + "/" + candidate;
            if (when == Kill::AfterTheBytes) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (std::chrono::steady_clock::now() < deadline && !sizeOf(final) && sizeOf(temporary) != size) {
                }
                KillApplication();
            } else {
                int status = 0;
                ASSERT_TRUE(waitUntil([&] { return waitpid(m_application, &status, WNOHANG) == m_application; }, 40));
                m_application = -1;
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
            }
            written = sizeOf(temporary).value_or(0);
            if (!sizeOf(final) && (when == Kill::AfterTheBytes ? written == size : written == kPart))
                name = candidate;
            tries += " " + std::to_string(written) + (sizeOf(final) ? "+final" : "");
        }
        ASSERT_FALSE(name.empty()) << "no kill fell between the bytes and the rename:" << tries << " of " << size;
        ASSERT_EQ(EventCount("object-deleted " + std::to_string(Shots().size())), 1u) << "the camera kept it";

        const std::vector<std::uint8_t> shot = Shots().back();
        const std::string landed = when == Kill::AfterTheBytes ? destination() + "/" + name : recovered + "/" + name;
        std::string told;
        if (when == Kill::AfterTheBytes) {
            ASSERT_TRUE(Launch(camera)) << Told();
            EXPECT_TRUE(waitUntil([&] { return sizeOf(landed) == written; }, 10)) << Told();
            ExpectApplicationEndsOnSigterm();
            told = Told();
        } else {
            // The tether service itself, to hear what it tells its listeners: the balloon of pictures kept.
            ASSERT_TRUE(waitUntil([&] { return !camera.sessionOpen(); }, 40));
            testing::internal::CaptureStderr();
            StartService();
            told = testing::internal::GetCapturedStderr();
            EventRecord events;
            m_service->Camera()->AddNotifyListener(45, &EventRecord::record, &events);
            EXPECT_TRUE(waitUntil([&] { return events.has(SAVE_EVENT_PICTURES_RECOVERED); }, 10));
            m_service->Camera()->RemoveNotifyListener(45);
            StopService();
        }
        EXPECT_EQ(bytesOf(landed), std::vector<std::uint8_t>(shot.begin(), shot.begin() + static_cast<long>(written)));
        EXPECT_NE(told.find(landed), std::string::npos) << told;
        EXPECT_EQ(testsupport::readFile(destination() + "/notes.___"), "the user's notes");
        EXPECT_EQ(testsupport::readFile(destination() + "/2026 trip/old.____"), "an old file of the user's");
        for (const auto& [file, content] : landedFiles(destination(), true))
            EXPECT_TRUE(file == "notes.___" || file == "2026 trip/old.____" || file.find(".___") == std::string::npos)
                << file << " was left";
    }
}
