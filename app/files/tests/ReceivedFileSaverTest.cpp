// The saving loop on temporary folders: where the file lands, hostile camera names, the folder request, stopping,
// a full disk and the linked application.
#include "files/ReceivedFileSaver.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "FileSizeLimit.h"
#include "files/FolderListing.h"
#include "files/ReceivedFileNaming.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The service's side of saving. The folder request's listener runs on the request's own thread, so everything
// here is locked. A wait for the stop lasts a tenth of the time asked, and ends early once a folder request was
// answered.
class FakeSaveHost : public SaveHost {
public:
    std::function<long()> onAskFolder = [] { return 0L; };
    std::function<void(int wait)> onWait;  // before each wait, with its number from 1 on
    std::string recoveryFolder;

    SaveSettings ReadSaveSettings() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_settings;
    }
    std::string NumberingFolder(const SaveSettings& s) override { return s.storageSavePath; }
    void EnsureDefaultFolder() override {}
    long SendSaveEvent(long code) override
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_events.push_back(code);
        }
        if (code != SAVE_EVENT_ASK_FOLDER)
            return 0;
        const long answer = onAskFolder();
        {
            std::lock_guard<std::mutex> hold(m_lock);
            ++m_answers;
        }
        m_changed.notify_all();
        return answer;
    }
    bool WaitForStop(unsigned long milliseconds) override
    {
        if (onWait)
            onWait(++m_waits);
        std::unique_lock<std::mutex> hold(m_lock);
        const int answers = m_answers;
        m_changed.wait_for(hold, std::chrono::milliseconds(milliseconds / 10),
                           [&] { return m_stopping || m_answers != answers; });
        return m_stopping;
    }
    std::string RecoveryFolder() override
    {
        if (!recoveryFolder.empty())
            mkdir(recoveryFolder.c_str(), 0755);
        return recoveryFolder;
    }

    SaveSettings& settings() { return m_settings; }  // before saving starts
    void setFolder(const std::string& folder)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_settings.storageSavePath = folder;
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
    }
    // The events raised; without the withdrawal of a request, which may or may not come after an answer.
    std::vector<long> events(bool withWithdrawals = false)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<long> raised;
        for (long code : m_events)
            if (withWithdrawals || code != SAVE_EVENT_FOLDER_REQUEST_WITHDRAWN)
                raised.push_back(code);
        return raised;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    SaveSettings m_settings;
    std::vector<long> m_events;
    bool m_stopping = false;
    int m_answers = 0;
    int m_waits = 0;
};

struct Fixture {
    TempDir root;   // holds the destination and nothing else, so that an escape shows
    TempDir host_;  // the host product's folder, with the recovery folder
    std::string destination = root.file("dest");
    FakeSaveHost host;
    SequencePairRecord record;
    ReceivedFileSaver saver{host, record};
    std::string bytes = "picture bytes";

    Fixture()
    {
        mkdir(destination.c_str(), 0755);
        host.settings().storageSavePath = destination;
        host.recoveryFolder = host_.file("recovered");
    }
    ReceivedPicture picture(unsigned format = IMAGE_FORMAT_JPEG)
    {
        ReceivedPicture p;
        p.data = reinterpret_cast<const unsigned char*>(bytes.data());
        p.size = bytes.size();
        p.format = format;
        p.captureDate = "2026:12:26 10:00:00";
        return p;
    }
    // Saves a first file; the saved path.
    std::string save(const std::string& ownName = {}, const std::string& folderName = {},
                     unsigned format = IMAGE_FORMAT_JPEG, int* result = nullptr)
    {
        std::string key = MakeImageKey(format, "", false), savedPath;
        const int r = saver.SaveImage(picture(format), "", key, savedPath, ownName, folderName);
        if (result)
            *result = r;
        return savedPath;
    }
    std::vector<std::string> rootEntries() const { return ListFolderFiles(root.path()); }
};

TEST(Saving, SavesWithTheNumberingAndRaisesStartAndEnd)
{
    Fixture f;
    int result = -2;
    const std::string saved = f.save({}, {}, IMAGE_FORMAT_HEIF, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(saved, f.destination + "/SHOT0001.heic");
    EXPECT_EQ(readFile(saved), f.bytes);
    EXPECT_EQ(f.host.events(), (std::vector<long>{SAVE_EVENT_STARTED, SAVE_EVENT_ENDED}));
    EXPECT_EQ(ListFolderFiles(f.destination), std::vector<std::string>{"SHOT0001.heic"});
}

TEST(Saving, FolderSyncSubfolders)
{
    enum class Present { Nothing, LinkToOutside, File };
    struct Case {
        const char* folderName;
        const char* landsIn;                 // relative to the destination
        Present present = Present::Nothing;  // what the destination holds under the folder name already
    } cases[] = {
        {"100ABCDE", "/100ABCDE"},
        {"", ""},
        {"..", ""},
        {"../up", ""},
        {"a/b", ""},
        {".hidden", ""},
        {"x\\y", ""},
        {"100LINKD", "", Present::LinkToOutside},
        {"100AFILE", "", Present::File},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.host.settings().folderSync = true;
        const std::string outside = f.root.file("outside"), inPlace = f.destination + "/" + c.folderName;
        std::vector<std::string> rootEntries{"dest"};
        if (c.present == Present::LinkToOutside) {
            mkdir(outside.c_str(), 0755);
            ASSERT_EQ(symlink(outside.c_str(), inPlace.c_str()), 0);
            rootEntries.push_back("outside");
        } else if (c.present == Present::File) {
            writeFile(inPlace, "a file");
        }
        const std::string saved = f.save({}, c.folderName);
        EXPECT_EQ(saved, f.destination + c.landsIn + "/SHOT0001.JPG") << c.folderName;
        EXPECT_EQ(readFile(saved), f.bytes) << c.folderName;
        EXPECT_EQ(f.rootEntries(), rootEntries) << c.folderName;
        if (c.present == Present::LinkToOutside) {
            EXPECT_EQ(ListFolderFiles(outside), std::vector<std::string>{}) << "written through the link";
        }
        // ".seq" stays in the save folder, not in the camera subfolder.
        EXPECT_EQ(readFile(f.destination + "/.seq"), "2") << c.folderName;
    }
    Fixture off;  // without folder synchronisation the camera folder is ignored
    EXPECT_EQ(off.save({}, "100ABCDE"), off.destination + "/SHOT0001.JPG");
}

TEST(Saving, CameraOwnNames)
{
    struct Case {
        const char* ownName;
        const char* present;  // a file already in the destination, or nullptr
        const char* savedAs;
    } cases[] = {
        {"ABCD0001.JPG", nullptr, "ABCD0001.JPG"},
        {"ABCD0001.JPG", "abcd0001.jpg", "ABCD0001(1).JPG"},
        {"../x.JPG", nullptr, "SHOT0001.JPG"},
        {"..\\..\\x.JPG", nullptr, "SHOT0001.JPG"},
        {"a/b.JPG", nullptr, "SHOT0001.JPG"},
        {".seq", nullptr, "SHOT0001.JPG"},
        {"..", nullptr, "SHOT0001.JPG"},
        {"bad\nname.JPG", nullptr, "SHOT0001.JPG"},
        // Our temporary names are never final names: such a picture is named as one without a camera name.
        {"t0022.___", nullptr, "SHOT0001.JPG"},
        {"t0023.____", nullptr, "SHOT0001.JPG"},
    };
    for (const Case& c : cases) {
        Fixture f;
        if (c.present)
            writeFile(f.destination + "/" + c.present, "old");
        EXPECT_EQ(f.save(c.ownName), f.destination + "/" + c.savedAs) << c.ownName;
        EXPECT_EQ(f.rootEntries(), std::vector<std::string>{"dest"}) << c.ownName;
        if (c.present) {
            EXPECT_EQ(readFile(f.destination + "/" + c.present), "old");
        }
    }
    Fixture f;
    EXPECT_EQ(f.save(std::string(300, 'a') + ".JPG"), f.destination + "/SHOT0001.JPG");
}

TEST(Saving, AMissingDestinationAsksForAnotherFolderOnce)
{
    Fixture f;
    const std::string replacement = f.root.file("chosen");
    f.host.settings().storageSavePath = f.root.file("deleted");
    std::atomic<int> asked{0};
    f.host.onAskFolder = [&] {
        ++asked;
        EXPECT_EQ(f.saver.FolderRequestState(), 2u);
        mkdir(replacement.c_str(), 0755);
        f.host.setFolder(replacement);
        return 1L;
    };
    int result = -2;
    const std::string saved = f.save({}, {}, IMAGE_FORMAT_JPEG, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(saved, replacement + "/SHOT0001.JPG");
    EXPECT_EQ(readFile(saved), f.bytes);
    EXPECT_EQ(f.host.events(), (std::vector<long>{SAVE_EVENT_STARTED, SAVE_EVENT_ASK_FOLDER, SAVE_EVENT_ENDED}));
    EXPECT_EQ(ListFolderFiles(replacement), std::vector<std::string>{"SHOT0001.JPG"});
    EXPECT_TRUE(f.saver.EndFolderRequest(1000));
    EXPECT_EQ(f.saver.FolderRequestState(), 0u);
}

// Nobody answers the request (a panel left open); the folder comes back meanwhile.
TEST(Saving, TheRetriesGoOnWhileTheRequestIsOpenAndTheOneThatSucceedsWithdrawsIt)
{
    Fixture f;
    std::filesystem::remove_all(f.destination);
    std::mutex lock;
    std::condition_variable released;
    bool withdrawn = false;
    std::atomic<int> asked{0};
    f.host.onAskFolder = [&] {
        ++asked;
        std::unique_lock<std::mutex> hold(lock);
        released.wait(hold, [&] { return withdrawn; });  // as the status menu answers a withdrawn request
        return 0L;
    };
    auto withdrawals = [&] {
        const std::vector<long> events = f.host.events(true);
        return std::count(events.begin(), events.end(), SAVE_EVENT_FOLDER_REQUEST_WITHDRAWN);
    };
    f.host.onWait = [&](int wait) {
        if (wait == 3)
            mkdir(f.destination.c_str(), 0755);  // the folder is made again while the request is open
        EXPECT_EQ(withdrawals(), 0) << "withdrawn before a retry succeeded";
    };
    std::thread answerer([&] {
        // Plays the listener of 126: releases the waiting request.
        while (withdrawals() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> hold(lock);
        withdrawn = true;
        released.notify_all();
    });
    int result = -2;
    const std::string saved = f.save({}, {}, IMAGE_FORMAT_JPEG, &result);
    answerer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asked.load(), 1) << "asked again while a request was open";
    EXPECT_EQ(saved, f.destination + "/SHOT0001.JPG");
    EXPECT_EQ(readFile(saved), f.bytes);
    EXPECT_EQ(f.host.events(true), (std::vector<long>{SAVE_EVENT_STARTED, SAVE_EVENT_ASK_FOLDER,
                                                      SAVE_EVENT_FOLDER_REQUEST_WITHDRAWN, SAVE_EVENT_ENDED}));
    EXPECT_TRUE(f.saver.EndFolderRequest(5000));
    EXPECT_EQ(f.saver.FolderRequestState(), 0u);
}

// The camera has deleted a picture once all its bytes arrived: a stop while its save waits keeps it.
TEST(Saving, StoppingDuringTheRetriesKeepsThePictureInTheRecoveryFolder)
{
    Fixture f;
    f.host.settings().storageSavePath = f.root.file("deleted");
    f.host.onAskFolder = [&] {
        f.host.stop();
        return 0L;
    };
    struct Case {
        const char* ownName;
        const char* cameraFileName;
        const char* keptAs;
    } cases[] = {
        {"KRVL0001.JPG", "00000001.JPG", "KRVL0001.JPG"},
        {"KRVL0001.JPG", "00000001.JPG", "KRVL0001(1).JPG"},  // never replaces a kept picture
        {"", "00000002.JPG", "00000002.JPG"},
        {"t0003.___", "", "SHOT0101.JPG"},  // the key, when the camera's names cannot be used
    };
    for (const Case& c : cases) {
        std::string key = "SHOT0101.JPG", savedPath;
        EXPECT_EQ(f.saver.SaveImage(f.picture(), c.cameraFileName, key, savedPath, c.ownName, ""), -1);
        EXPECT_EQ(savedPath, f.host.recoveryFolder + "/" + c.keptAs) << c.keptAs;
        EXPECT_EQ(readFile(savedPath), f.bytes) << c.keptAs;
    }
    EXPECT_EQ(ListFolderFiles(f.host.recoveryFolder).size(), std::size(cases)) << "nothing else is left there";
    // Said once; event 125 is not raised.
    const std::vector<long> events = f.host.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), SAVE_EVENT_PICTURES_RECOVERED), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), SAVE_EVENT_ENDED), 0);

    // The notes of the files being written are gone with them.
    for (const auto& entry : std::filesystem::directory_iterator(f.host.recoveryFolder))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// The save folder and the recovery folder cannot take the picture (one full file system, say): a folder of the
// user's elsewhere does, the runtime folder first, and standard error names the path; a link or another's folder
// in its place is passed over. With none of them, it is lost and nothing is left.
TEST(Saving, StoppingWhereTheRecoveryFolderCannotTakeThePictureKeepsItInAFolderOfTheUsers)
{
    TempDir places;
    const std::string runtime = places.file("run"), temporary = places.file("tmp"), linked = places.file("linked");
    for (const std::string& folder : {runtime, temporary, linked, places.file("elsewhere")})
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(symlink(places.file("elsewhere").c_str(), (linked + "/Ombrix-Recovered").c_str()), 0);
    const std::string uid = std::to_string(geteuid());
    struct Case {
        const char* what;
        std::optional<std::string> runtime, temporary;
        std::string keptIn;  // empty: lost
    } cases[] = {
        {"the runtime folder", runtime, temporary, runtime + "/Ombrix-Recovered"},
        {"no runtime folder", std::nullopt, temporary, temporary + "/Ombrix-Recovered-" + uid},
        {"a link in the runtime folder", linked, temporary, temporary + "/Ombrix-Recovered-" + uid},
        {"none", std::nullopt, places.file("missing"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        testsupport::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtime);
        testsupport::ScopedEnv temporaryDir("TMPDIR", c.temporary);
        writeFile(f.host_.file("afile"), "a file");
        f.host.recoveryFolder = f.host_.file("afile/recovered");  // no folder can be made there
        f.host.settings().storageSavePath = f.root.file("deleted");
        f.host.onAskFolder = [&] {
            f.host.stop();
            return 0L;
        };
        std::string key = "SHOT0101.JPG", savedPath;
        testing::internal::CaptureStderr();
        EXPECT_EQ(f.saver.SaveImage(f.picture(), "00000007.JPG", key, savedPath, "KRVL0007.JPG", ""), -1);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(f.rootEntries(), std::vector<std::string>{"dest"});
        if (c.keptIn.empty()) {
            EXPECT_EQ(savedPath, "");
            EXPECT_NE(told.find("is lost"), std::string::npos) << told;
            continue;
        }
        EXPECT_EQ(savedPath, c.keptIn + "/KRVL0007.JPG");
        EXPECT_EQ(readFile(savedPath), f.bytes);
        EXPECT_NE(told.find("was kept in " + savedPath), std::string::npos) << told;
        struct stat info {};
        ASSERT_EQ(lstat(c.keptIn.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode) && (info.st_mode & 0777) == 0700);
        std::filesystem::remove_all(c.keptIn);
    }
    EXPECT_EQ(ListFolderFiles(places.file("elsewhere")), std::vector<std::string>{}) << "written through the link";
}

TEST(Saving, AFullDiskLeavesNothingUnderAFinalNameAndRetries)
{
    Fixture f;
    f.bytes.assign(8192, 'r');
    ScopedFileSizeLimit limit(1024);
    ASSERT_TRUE(limit.isSet());
    std::vector<std::string> afterFailure;
    f.host.onAskFolder = [&] {
        afterFailure = ListFolderFiles(f.destination);
        limit.lift();  // space is made
        return 0L;
    };
    const std::string saved = f.save({}, {}, IMAGE_FORMAT_RAW);
    ASSERT_TRUE(f.saver.EndFolderRequest(5000));
    EXPECT_EQ(afterFailure, std::vector<std::string>{});
    EXPECT_EQ(readFile(saved), f.bytes);
    EXPECT_EQ(f.host.events(), (std::vector<long>{SAVE_EVENT_STARTED, SAVE_EVENT_ASK_FOLDER, SAVE_EVENT_ENDED}));
}

// Children of this process that have ended but were not reaped.
int zombieChildren()
{
    int zombies = 0;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const std::size_t close = line.rfind(')');
        char state = 0;
        int ppid = 0;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == getpid() && state == 'Z')
            ++zombies;
    }
    if (proc)
        closedir(proc);
    return zombies;
}

TEST(LinkedApplications, StartedPerKindWithTheirArgumentsAndReaped)
{
    Fixture f;
    const std::string script = f.root.file("app.sh"), out = f.root.file("args");
    writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + ".tmp'\nmv '" + out +
                          ".tmp' '" + out + "'\n");
    chmod(script.c_str(), 0755);
    f.host.settings().rawAppPath = script;
    f.host.settings().rawAppOption = "-tethered raw";
    f.host.settings().heifAppPath = script;
    f.host.settings().jpegAppOption = "-ignored";  // no JPEG application linked

    auto waitForArguments = [&] {
        for (int i = 0; i < 500 && access(out.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string text = readFile(out);
        unlink(out.c_str());
        return text;
    };
    const std::string raw = f.save({}, {}, IMAGE_FORMAT_RAW);
    EXPECT_EQ(waitForArguments(), "-tethered\nraw\n" + raw + "\n");
    const std::string heif = f.save({}, {}, IMAGE_FORMAT_HEIF);
    EXPECT_EQ(waitForArguments(), heif + "\n");
    f.save();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(out.c_str(), F_OK), 0);

    int zombies = zombieChildren();
    for (int i = 0; i < 200 && zombies > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zombies = zombieChildren();
    }
    EXPECT_EQ(zombies, 0);

    EXPECT_FALSE(ReceivedFileSaver::LaunchLinkedApplicationFor(f.host.settings(), IMAGE_FORMAT_JPEG, raw));
    SaveSettings missing;
    missing.jpegAppPath = f.root.file("no-such-app");
    EXPECT_FALSE(ReceivedFileSaver::LaunchLinkedApplicationFor(missing, IMAGE_FORMAT_JPEG, raw));
}

}  // namespace
