#include "files/UnfinishedPictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "files/ReceivedFileNaming.h"
#include "files/ReceivedFileWriter.h"
#include "files/WritingNotes.h"
#include "platform/PathUtils.h"
#include "platform/UniqueFd.h"

namespace {

// Names tried: name, name(1), ... name(kNames - 1).
constexpr int kNames = 10000;

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    AppendPath(path, name);
    return path;
}

// Renames the temporary to the first free one of name, name(1), ... in folder; the path, or empty (errno set)
// when the rename failed for another reason than a name taken.
std::string renameToFreeName(const std::string& temporary, const std::string& folder, const std::string& name)
{
    // The process that wrote it may have been killed before it synced the bytes.
    if (const platform::UniqueFd fd(open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)); fd)
        fdatasync(fd.get());
    for (int n = 0; n < kNames; ++n) {
        const std::string target = joinPath(folder, NumberedFileName(name, n));
        if (RenameNoReplace(temporary, target)) {
            SyncFolderOf(target);
            return target;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The temporary's bytes, at most limit of them; nothing when it cannot be read.
std::optional<std::vector<unsigned char>> readAll(const std::string& path, std::uint64_t limit)
{
    const platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(limit));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// Moves a partial temporary into the recovery folder under the name it was to have; across file systems as a
// synced copy, the temporary removed only once the copy is in place.
std::string keepPart(const WritingNote& note, std::uint64_t bytes, const std::string& recoveryFolder)
{
    const std::string name = nameOf(note.finalPath);
    if (std::string moved = renameToFreeName(note.temporary, recoveryFolder, name); !moved.empty())
        return moved;
    if (errno != EXDEV)
        return {};
    const auto data = readAll(note.temporary, bytes);
    if (!data)
        return {};
    for (int n = 0; n < kNames; ++n) {
        const std::string target = joinPath(recoveryFolder, NumberedFileName(name, n));
        const WriteOutcome outcome = WriteReceivedFile(target, data->data(), data->size(), false, recoveryFolder);
        if (outcome == WriteOutcome::NameTaken)
            continue;
        if (outcome != WriteOutcome::Saved)
            return {};
        unlink(note.temporary.c_str());
        return target;
    }
    return {};
}

}  // namespace

std::vector<UnfinishedPicture> FinishUnfinishedPictures(const std::string& recoveryFolder)
{
    std::vector<UnfinishedPicture> finished;
    for (const WritingNote& note : LeftWritingNotes(recoveryFolder)) {
        // Not of our naming (a temporary name beside its final name), gone (published or removed before its note
        // was), or no longer the file the note was made for.
        const bool ourNaming = IsTemporaryName(nameOf(note.temporary)) && !IsTemporaryName(nameOf(note.finalPath)) &&
                               folderOf(note.temporary) == folderOf(note.finalPath);
        const std::optional<std::uint64_t> bytes = ourNaming ? NotedFileSize(note) : std::nullopt;
        if (!bytes || *bytes > note.size) {
            EndWritingNote(note.notePath);
            continue;
        }
        UnfinishedPicture picture;
        picture.bytes = *bytes;
        picture.size = note.size;
        picture.path = note.temporary;
        if (picture.bytes == 0) {
            if (unlink(note.temporary.c_str()) == 0)
                picture.outcome = UnfinishedPicture::Outcome::Removed;
        } else {
            std::string path = picture.bytes == note.size
                                   ? renameToFreeName(note.temporary, folderOf(note.finalPath), nameOf(note.finalPath))
                                   : keepPart(note, picture.bytes, recoveryFolder);
            if (!path.empty()) {
                picture.outcome = picture.bytes == note.size ? UnfinishedPicture::Outcome::Published
                                                             : UnfinishedPicture::Outcome::KeptPart;
                picture.path = std::move(path);
            }
        }
        if (picture.outcome != UnfinishedPicture::Outcome::Left)
            EndWritingNote(note.notePath);
        finished.push_back(std::move(picture));
    }
    return finished;
}
