// The saving loop on temporary folders: where the file lands, hostile camera names, the folder request, stopping,
// a full disk and the linked application.
#include "files/ReceivedFileSaver.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "FileSizeLimit.h"
#include "files/FolderListing.h"
#include "files/ReceivedFileNaming.h"
#include "testsupport/TempDir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Runs ReceivedFileSaver on real temporary folders and compares the returned path, the bytes on
// disk and the order of the events. The saver reaches its surroundings through the fake host,
// which supplies the settings, records each event and answers the stop questions from plain
// fields. A test sets those fields, calls Fixture::save(), and may change them in mid-save from
// onAskFolder, which runs while SaveImage is still on the stack. The last test also follows the
// processes started for the linked applications until they are reaped.
class FakeSaveHost : public SaveHost {
public:
    SaveSettings settings;
    std::vector<long> events;
    bool stopping = false;
    // Runs inside SaveImage, so what it changes (settings, the stop flag, a size limit) is in
    // force before the saver's next attempt. The default changes nothing.
    std::function<long()> onAskFolder = [] { return 0L; };

    SaveSettings ReadSaveSettings() override { return settings; }
    // Numbering is kept in the save folder itself, which is why ".seq" turns up in the
    // destination.
    std::string NumberingFolder(const SaveSettings& s) override { return s.storageSavePath; }
    void EnsureDefaultFolder() override {}
    // The code is recorded before the callback runs, so a request for a folder is in the list even
    // while it is being answered.
    long SendSaveEvent(long code) override
    {
        events.push_back(code);
        return code == SAVE_EVENT_ASK_FOLDER ? onAskFolder() : 0;
    }
    bool IsStopping() override { return stopping; }
    // Answers at once instead of waiting, so the saver's pauses between attempts take no time
    // here.
    bool WaitForStop(unsigned long) override { return stopping; }
};

// Members are built in the order they are declared: destination needs root, and saver needs host
// and record, so these lines can't be reordered freely.
struct Fixture {
    TempDir root;  // holds the destination and nothing else, so that an escape shows
    std::string destination = root.file("dest");
    FakeSaveHost host;
    SequencePairRecord record;
    ReceivedFileSaver saver{host, record};
    std::string bytes = "picture bytes";

    Fixture()
    {
        mkdir(destination.c_str(), 0755);
        host.settings.storageSavePath = destination;
    }
    // The picture points into bytes without copying them, so bytes must not change or go away
    // until SaveImage has returned.
    ReceivedPicture picture(unsigned format = RECEIVED_FORMAT_JPEG)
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
                     unsigned format = RECEIVED_FORMAT_JPEG, int* result = nullptr)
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
    // Starts at neither 0 nor -1, the results expected in these tests, so a result that was never
    // stored would fail the check.
    int result = -2;
    const std::string saved = f.save({}, {}, RECEIVED_FORMAT_HEIF, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(saved, f.destination + "/SHOT0001.heic");
    EXPECT_EQ(readFile(saved), f.bytes);
    EXPECT_EQ(f.host.events, (std::vector<long>{SAVE_EVENT_STARTED, SAVE_EVENT_ENDED}));
    // The numbering's ".seq" lies in this folder too, but the listing leaves out hidden names.
    EXPECT_EQ(ListFolderFiles(f.destination), std::vector<std::string>{"SHOT0001.heic"});
}

TEST(Saving, FolderSyncSubfolders)
{
    struct Case {
        const char* folderName;
        const char* landsIn;  // relative to the destination
    } cases[] = {
        {"100ABCDE", "/100ABCDE"}, {"", ""}, {"..", ""}, {"../up", ""},
        {"a/b", ""}, {".hidden", ""}, {"x\\y", ""},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each row restarts the numbering, so every row expects SHOT0001 and,
        // after that one save, a 2 in ".seq".
        Fixture f;
        f.host.settings.folderSync = true;
        const std::string saved = f.save({}, c.folderName);
        EXPECT_EQ(saved, f.destination + c.landsIn + "/SHOT0001.JPG") << c.folderName;
        EXPECT_EQ(readFile(saved), f.bytes) << c.folderName;
        // If "../up" were accepted, the folder "up" would appear here beside "dest".
        EXPECT_EQ(f.rootEntries(), std::vector<std::string>{"dest"}) << c.folderName;
        // ".seq" stays in the save folder, not in the camera subfolder.
        EXPECT_EQ(readFile(f.destination + "/.seq"), "2") << c.folderName;
    }
    Fixture off;  // without folder synchronisation the camera folder is ignored
    EXPECT_EQ(off.save({}, "100ABCDE"), off.destination + "/SHOT0001.JPG");
}

// A plain camera name is kept; one with a separator, a leading dot or a control character gives
// way to the numbering. A clash is found regardless of case: with abcd0001.jpg present,
// ABCD0001.JPG becomes ABCD0001(1).JPG, the counter going before the extension.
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
    // 304 characters, more than the 255 bytes a file name may have on common Linux file systems.
    EXPECT_EQ(f.save(std::string(300, 'a') + ".JPG"), f.destination + "/SHOT0001.JPG");
}

TEST(Saving, AMissingDestinationAsksForAnotherFolderOnce)
{
    Fixture f;
    const std::string replacement = f.root.file("chosen");
    // This folder is never made, so the first attempt fails. The retry succeeds only if the saver
    // reads the settings again after the callback has changed them.
    f.host.settings.storageSavePath = f.root.file("deleted");
    int asked = 0;
    f.host.onAskFolder = [&] {
        ++asked;
        EXPECT_EQ(f.saver.FolderRequestState(), 2u);
        mkdir(replacement.c_str(), 0755);
        f.host.settings.storageSavePath = replacement;
        return 0L;
    };
    int result = -2;
    const std::string saved = f.save({}, {}, RECEIVED_FORMAT_JPEG, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.saver.FolderRequestState(), 0u);
    EXPECT_EQ(saved, replacement + "/SHOT0001.JPG");
    EXPECT_EQ(readFile(saved), f.bytes);
    EXPECT_EQ(f.host.events, (std::vector<long>{SAVE_EVENT_STARTED, SAVE_EVENT_ASK_FOLDER, SAVE_EVENT_ENDED}));
    EXPECT_EQ(ListFolderFiles(replacement), std::vector<std::string>{"SHOT0001.JPG"});
}

TEST(Saving, StoppingDuringTheRetriesGivesUpWithoutTheEndEvent)
{
    Fixture f;
    f.host.settings.storageSavePath = f.root.file("deleted");
    f.host.onAskFolder = [&] {
        // Set only once the folder is asked for, so the save has already started and failed when
        // it sees the stop.
        f.host.stopping = true;
        return 0L;
    };
    int result = 0;
    f.save({}, {}, RECEIVED_FORMAT_JPEG, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(f.host.events, (std::vector<long>{SAVE_EVENT_STARTED, SAVE_EVENT_ASK_FOLDER}));
}

TEST(Saving, AFullDiskLeavesNothingUnderAFinalNameAndRetries)
{
    Fixture f;
    f.bytes.assign(8192, 'r');
    // 8192 bytes against a limit of 1024: the write fails after it has begun, not when the file is
    // opened.
    ScopedFileSizeLimit limit(1024);
    ASSERT_TRUE(limit.isSet());
    std::vector<std::string> afterFailure;
    f.host.onAskFolder = [&] {
        // Listed before the retry, which would otherwise hide a leftover by succeeding.
        afterFailure = ListFolderFiles(f.destination);
        limit.lift();  // space is made
        return 0L;
    };
    const std::string saved = f.save({}, {}, RECEIVED_FORMAT_RAW);
    EXPECT_EQ(afterFailure, std::vector<std::string>{});
    EXPECT_EQ(readFile(saved), f.bytes);
    // One start event covers the failed attempt and the retry.
    EXPECT_EQ(f.host.events, (std::vector<long>{SAVE_EVENT_STARTED, SAVE_EVENT_ASK_FOLDER, SAVE_EVENT_ENDED}));
}

// Children of this process that have ended but were not reaped.
int zombieChildren()
{
    int zombies = 0;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        // Skips entries without a readable stat file, such as those that are no process or one
        // that has just ended.
        if (!std::getline(stat, line))
            continue;
        // The command name stands in parentheses and may itself hold spaces or a ")", so the
        // fields are read after the last one: "12 (a) b) Z 7" gives state Z and parent 7.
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
    // The script writes one argument per line under another name and then renames the file, so
    // waiting for the final name never yields a half-written list.
    writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + ".tmp'\nmv '" + out +
                          ".tmp' '" + out + "'\n");
    chmod(script.c_str(), 0755);
    f.host.settings.rawAppPath = script;
    f.host.settings.rawAppOption = "-tethered raw";
    f.host.settings.heifAppPath = script;
    f.host.settings.jpegAppOption = "-ignored";  // no JPEG application linked

    auto waitForArguments = [&] {
        // Waits up to 5 seconds (500 times 10 ms).
        for (int i = 0; i < 500 && access(out.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string text = readFile(out);
        // Removed so that the next wait, or the check that nothing was started, can't see this
        // launch's file.
        unlink(out.c_str());
        return text;
    };
    const std::string raw = f.save({}, {}, RECEIVED_FORMAT_RAW);
    // The option is split at its space into two arguments, and the saved path comes last.
    EXPECT_EQ(waitForArguments(), "-tethered\nraw\n" + raw + "\n");
    const std::string heif = f.save({}, {}, RECEIVED_FORMAT_HEIF);
    EXPECT_EQ(waitForArguments(), heif + "\n");
    f.save();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(out.c_str(), F_OK), 0);

    int zombies = zombieChildren();
    // The script's output appears before its process has ended and been reaped, so the count gets
    // up to 2 seconds to reach zero.
    for (int i = 0; i < 200 && zombies > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zombies = zombieChildren();
    }
    EXPECT_EQ(zombies, 0);

    EXPECT_FALSE(ReceivedFileSaver::LaunchLinkedApplicationFor(f.host.settings, RECEIVED_FORMAT_JPEG, raw));
    SaveSettings missing;
    missing.jpegAppPath = f.root.file("no-such-app");
    // A path that leads to no program is reported as false too, just like the missing link above.
    EXPECT_FALSE(ReceivedFileSaver::LaunchLinkedApplicationFor(missing, RECEIVED_FORMAT_JPEG, raw));
}

} // namespace
