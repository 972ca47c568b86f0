// What a process killed while it saved a picture leaves, finished at the next start: killed right after the bytes
// were written, part-way through them or before any; and files of the same form that are no temporaries of ours.
#include "files/UnfinishedPictures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "files/FolderListing.h"
#include "files/ReceivedFileWriter.h"
#include "files/WritingNotes.h"
#include "host/WriteAll.h"
#include "testsupport/TempDir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using Outcome = UnfinishedPicture::Outcome;

namespace {

// Runs body in a child process that ends with it; the child's wait status.
int inChild(const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A saving process killed after it wrote the first `written` bytes of the picture into its temporary (noted as the
// writer notes it), before the rename.
void killedAfter(const std::string& finalPath, const std::string& bytes, std::size_t written, const std::string& notes)
{
    const int status = inChild([&] {
        const std::string temporary = TemporaryPathFor(finalPath, false);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || NoteWriting(notes, fd, temporary, finalPath, bytes.size()).empty() ||
            !host::writeAll(fd, bytes.data(), written))
            _exit(1);
        raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

struct Fixture {
    TempDir root;
    std::string destination = root.file("dest"), recovery = root.file("Recovered");
    std::string bytes = std::string(200000, 'p') + "end";
    Fixture()
    {
        mkdir(destination.c_str(), 0755);
        mkdir(recovery.c_str(), 0755);
    }
    std::string at(const std::string& name) const { return destination + "/" + name; }
};

// A folder in /dev/shm, a file system of its own on most systems; empty when none can be made.
struct OtherFileSystemFolder {
    std::string path;
    OtherFileSystemFolder()
    {
        char name[] = "/dev/shm/ombrix-files-XXXXXX";
        if (mkdtemp(name))
            path = name;
    }
    ~OtherFileSystemFolder()
    {
        std::error_code error;
        if (!path.empty())
            std::filesystem::remove_all(path, error);
    }
};

bool noNotesLeft(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".writing-", 0) == 0)
            return false;
    return true;
}

}  // namespace

TEST(UnfinishedPictures, AWholePictureIsPublishedUnderItsNameOrANumberedOne)
{
    Fixture f;
    killedAfter(f.at("KRVL0001.JPG"), f.bytes, f.bytes.size(), f.recovery);
    killedAfter(f.at("KRVL0002.JPG"), f.bytes, f.bytes.size(), f.recovery);
    writeFile(f.at("KRVL0002.JPG"), "taken meanwhile");
    ASSERT_EQ(ListFolderFiles(f.destination),
              (std::vector<std::string>{"KRVL0001.___", "KRVL0002.JPG", "KRVL0002.___"}));

    std::vector<UnfinishedPicture> finished = FinishUnfinishedPictures(f.recovery);
    std::sort(finished.begin(), finished.end(), [](auto& a, auto& b) { return a.path < b.path; });
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].outcome, Outcome::Published);
    EXPECT_EQ(finished[0].path, f.at("KRVL0001.JPG"));
    EXPECT_EQ(finished[1].outcome, Outcome::Published);
    EXPECT_EQ(finished[1].path, f.at("KRVL0002(1).JPG"));
    EXPECT_EQ(readFile(f.at("KRVL0001.JPG")), f.bytes);
    EXPECT_EQ(readFile(f.at("KRVL0002(1).JPG")), f.bytes);
    EXPECT_EQ(readFile(f.at("KRVL0002.JPG")), "taken meanwhile");
    EXPECT_EQ(ListFolderFiles(f.destination),
              (std::vector<std::string>{"KRVL0001.JPG", "KRVL0002(1).JPG", "KRVL0002.JPG"}));
    EXPECT_TRUE(noNotesLeft(f.recovery));
    EXPECT_TRUE(FinishUnfinishedPictures(f.recovery).empty()) << "finished once";
}

// The writer itself killed part-way, as a full disk's write limit kills a process that ignores nothing: the part
// is kept in the recovery folder, on this file system by a rename and on another by a synced copy.
TEST(UnfinishedPictures, APartIsKeptInTheRecoveryFolderAndAnEmptyOneRemoved)
{
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "the recovery folder on another file system" : "one file system");
        Fixture f;
        OtherFileSystemFolder other;
        if (across) {
            struct stat here {
            }, there{};
            if (other.path.empty() || stat(f.root.path().c_str(), &here) != 0 ||
                stat(other.path.c_str(), &there) != 0 || here.st_dev == there.st_dev)
                continue;  // no other file system here
            f.recovery = other.path + "/Recovered";
            mkdir(f.recovery.c_str(), 0755);
        }
        constexpr rlim_t kWritten = 65536;
        const int status = inChild([&] {
            const rlimit limit{kWritten, kWritten};
            setrlimit(RLIMIT_FSIZE, &limit);
            WriteReceivedFile(f.at("KRVL0003.JPG"), f.bytes.data(), f.bytes.size(), false, f.recovery);
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        killedAfter(f.at("KRVL0004.JPG"), f.bytes, 0, f.recovery);

        std::vector<UnfinishedPicture> finished = FinishUnfinishedPictures(f.recovery);
        std::sort(finished.begin(), finished.end(), [](auto& a, auto& b) { return a.outcome < b.outcome; });
        ASSERT_EQ(finished.size(), 2u);
        EXPECT_EQ(finished[0].outcome, Outcome::KeptPart);
        EXPECT_EQ(finished[0].path, f.recovery + "/KRVL0003.JPG");
        EXPECT_EQ(finished[0].bytes, kWritten);
        EXPECT_EQ(finished[0].size, f.bytes.size());
        EXPECT_EQ(readFile(f.recovery + "/KRVL0003.JPG"), f.bytes.substr(0, kWritten));
        EXPECT_EQ(finished[1].outcome, Outcome::Removed);
        EXPECT_EQ(finished[1].path, f.at("KRVL0004.___"));
        EXPECT_EQ(ListFolderFiles(f.destination), std::vector<std::string>{});
        EXPECT_EQ(ListFolderFiles(f.recovery), std::vector<std::string>{"KRVL0003.JPG"});
        EXPECT_TRUE(noNotesLeft(f.recovery));
    }
}

// Only what a note names, and only while it is the very file noted, is ever touched.
TEST(UnfinishedPictures, FilesNoNoteNamesAreLeftAlone)
{
    Fixture f;
    ASSERT_EQ(mkdir(f.at("2026 trip").c_str(), 0755), 0);
    writeFile(f.at("notes.___"), "the user's");
    writeFile(f.at("2026 trip/old.____"), "the user's too");
    writeFile(f.at("KRVL0009.___"), "a temporary of an older run, without a note");
    // A noted temporary that was replaced by a file of the user's afterwards.
    killedAfter(f.at("KRVL0005.JPG"), f.bytes, f.bytes.size(), f.recovery);
    ASSERT_EQ(unlink(f.at("KRVL0005.___").c_str()), 0);
    writeFile(f.at("KRVL0005.___"), "mine now");
    // A note that names a file of another form (a hostile or damaged note), though the very file it noted.
    writeFile(f.at("holiday.JPG"), "a picture of the user's");
    ASSERT_TRUE(WIFEXITED(inChild([&] {
        const int user = open(f.at("holiday.JPG").c_str(), O_RDONLY | O_CLOEXEC);
        NoteWriting(f.recovery, user, f.at("holiday.JPG"), f.at("holiday2.JPG"), 1 << 20);
    })));
    // A temporary this process is writing: its note is not an earlier run's.
    const int fd = open(f.at("KRVL0006.___").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string note = NoteWriting(f.recovery, fd, f.at("KRVL0006.___"), f.at("KRVL0006.JPG"), 10);
    close(fd);
    ASSERT_FALSE(note.empty());

    EXPECT_TRUE(FinishUnfinishedPictures(f.recovery).empty());
    EXPECT_EQ(readFile(f.at("notes.___")), "the user's");
    EXPECT_EQ(readFile(f.at("2026 trip/old.____")), "the user's too");
    EXPECT_EQ(readFile(f.at("KRVL0009.___")), "a temporary of an older run, without a note");
    EXPECT_EQ(readFile(f.at("KRVL0005.___")), "mine now");
    EXPECT_EQ(readFile(f.at("holiday.JPG")), "a picture of the user's");
    EXPECT_TRUE(std::filesystem::exists(f.at("KRVL0006.___")));
    EXPECT_EQ(ListFolderFiles(f.recovery), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists(note));
    EndWritingNote(note);
    EXPECT_TRUE(noNotesLeft(f.recovery));
}
