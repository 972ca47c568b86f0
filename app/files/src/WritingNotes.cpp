/*
 * Keeps a small property-list note on disk for a file being written, so that a later process can
 * find what an interrupted one left behind. NoteWriting stores the paths, the expected size and
 * the identity of the open temporary file, and hands back the note's path, which EndWritingNote
 * takes to remove it. LeftWritingNotes gathers the notes in a folder whose process has gone.
 * NotedFileSize then tells whether the temporary path still leads to the noted file. Failures show
 * as empty results, not as exceptions raised here.
 */
#include "files/WritingNotes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>

#include "host/PropertyList.h"
#include "host/WriteAll.h"
#include "platform/PathUtils.h"
#include "platform/UniqueFd.h"

namespace {

namespace plist = host::plist;

constexpr const char* kNotePrefix = ".writing-";
constexpr int kNoteNameTries = 16;
// A note holds two paths and a few numbers; anything larger is no note of ours.
constexpr off_t kLargestNote = 64 << 10;

// Atomic, so that threads noting files at the same moment get different names; the process id in
// the name keeps running processes apart.
std::atomic<unsigned> g_nextNote{0};

// The time of birth of the file at path (relative to dirFd, flags as statx takes them), where the file system
// keeps one.
std::int64_t birthTime(int dirFd, const char* path, int flags)
{
    struct statx info {};
    // statx can succeed without filling in the birth time, so the mask is tested too. Both cases
    // give -1, which is stored in the note and later means "do not compare".
    if (statx(dirFd, path, flags, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME))
        return -1;
    // Nanoseconds since the epoch in one number: 5 s and 7 ns become 5000000007.
    return static_cast<std::int64_t>(info.stx_btime.tv_sec) * 1000000000 + info.stx_btime.tv_nsec;
}

bool processRuns(std::int64_t process)
{
    // kill() takes 0 and negative ids as process groups, and a number above INT_MAX would change
    // in the cast to pid_t.
    if (process <= 0 || process > INT_MAX)
        return false;
    // Signal 0 only tests for existence. EPERM still means a running process, one that we may not
    // signal.
    return kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

std::optional<WritingNote> readNote(const std::string& path)
{
    auto result = plist::readFile(path);
    const plist::Value* value = std::get_if<plist::Value>(&result);
    if (!value)
        return std::nullopt;
    auto text = [&](const char* key) -> const std::string* {
        const plist::Value* found = value->find(key);
        return found ? found->string() : nullptr;
    };
    auto number = [&](const char* key) -> std::optional<std::int64_t> {
        const plist::Value* found = value->find(key);
        return found ? found->integer() : std::nullopt;
    };
    const std::string *temporary = text("Temporary"), *finalPath = text("Final");
    const auto size = number("Size"), device = number("Device"), inode = number("Inode"), process = number("Process");
    const auto birth = number("Birth");
    // A note counts only with all its keys, each of the right type. A negative size is refused
    // because the unsigned cast below would make it huge; a birth of -1 is allowed.
    if (!temporary || !finalPath || !size || *size < 0 || !device || !inode || !process || !birth)
        return std::nullopt;
    WritingNote note;
    note.notePath = path;
    note.temporary = *temporary;
    note.finalPath = *finalPath;
    note.size = static_cast<std::uint64_t>(*size);
    // Device and inode were cast from unsigned to signed for the list, so a negative number is
    // valid here and casting back restores it.
    note.device = static_cast<std::uint64_t>(*device);
    note.inode = static_cast<std::uint64_t>(*inode);
    note.process = *process;
    note.birth = *birth;
    return note;
}

}  // namespace

std::string NoteWriting(const std::string& folder, int fd, const std::string& temporary, const std::string& finalPath,
                        std::uint64_t size)
{
    // The identity comes from the open descriptor, not from the path, so fd must be the temporary
    // file's.
    struct stat info {};
    if (folder.empty() || fstat(fd, &info) != 0)
        return {};
    const std::string xml = plist::toXml(plist::Value(plist::Dictionary{
        {"Temporary", temporary},
        {"Final", finalPath},
        {"Size", static_cast<std::int64_t>(size)},
        {"Device", static_cast<std::int64_t>(info.st_dev)},
        {"Inode", static_cast<std::int64_t>(info.st_ino)},
        {"Process", static_cast<std::int64_t>(getpid())},
        {"Birth", birthTime(fd, "", AT_EMPTY_PATH)},
    }));
    if (xml.empty())
        return {};
    for (int i = 0; i < kNoteNameTries; ++i) {
        // Built anew on each try, since AppendPath changes the string in place.
        std::string path = folder;
        AppendPath(path, kNotePrefix + std::to_string(getpid()) + "-" + std::to_string(g_nextNote++));
        // O_EXCL makes a taken name fail with EEXIST instead of overwriting another note.
        platform::UniqueFd note(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!note && errno == EEXIST)
            continue;  // a note of an earlier process of this id
        if (!note)
            return {};
        bool written = host::writeAll(note.get(), xml.data(), xml.size());
        // close() stands first so that it runs even after a failed write; its own failure also
        // counts.
        written = note.close() && written;
        if (written)
            return path;
        // A partly written note is removed, and the caller gets the empty path that EndWritingNote
        // ignores.
        unlink(path.c_str());
        return {};
    }
    return {};
}

std::optional<std::uint64_t> NotedFileSize(const WritingNote& note)
{
    struct stat info {};
    if (lstat(note.temporary.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        static_cast<std::uint64_t>(info.st_dev) != note.device || static_cast<std::uint64_t>(info.st_ino) != note.inode)
        return std::nullopt;
    // An inode number can be given to a new file once the old one is deleted; the birth time tells
    // the two apart.
    if (note.birth >= 0 && birthTime(AT_FDCWD, note.temporary.c_str(), AT_SYMLINK_NOFOLLOW) != note.birth)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

void EndWritingNote(const std::string& notePath)
{
    if (!notePath.empty())
        unlink(notePath.c_str());
}

std::vector<WritingNote> LeftWritingNotes(const std::string& folder)
{
    std::vector<WritingNote> notes;
    platform::UniqueFd fd(folder.empty() ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    DIR* dir = fd ? fdopendir(fd.get()) : nullptr;
    if (!dir)
        return notes;
    // closedir() closes the descriptor, so UniqueFd must let go or it would be closed twice. It
    // stays usable for fstatat until then.
    const int dirFd = fd.release();  // the listing owns it now
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name.rfind(kNotePrefix, 0) != 0 || fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_size > kLargestNote)
            continue;
        std::string path = folder;
        AppendPath(path, name);
        // Notes of this very process are passed over too, as its id is running.
        if (auto note = readNote(path); note && !processRuns(note->process))
            notes.push_back(std::move(*note));
    }
    closedir(dir);
    return notes;
}
