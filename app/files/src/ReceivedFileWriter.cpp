#include "files/ReceivedFileWriter.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "files/WritingNotes.h"
#include "host/WriteAll.h"
#include "platform/DebugLog.h"
#include "platform/UniqueFd.h"

std::string TemporaryPathFor(const std::string& finalPath, bool heif)
{
    const std::size_t slash = finalPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = finalPath.rfind('.');
    const std::string withoutExtension = dot != std::string::npos && dot >= nameStart ? finalPath.substr(0, dot)
                                                                                      : finalPath;
    std::string temporary = withoutExtension + (heif ? ".____" : ".___");
    if (temporary == finalPath)  // a final name that itself ends in the suffix
        temporary += '_';
    return temporary;
}

bool IsTemporaryName(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && name.size() - dot > 3 &&
           name.find_first_not_of('_', dot + 1) == std::string::npos;
}

namespace {

// The errors of a file system that lacks the call, as opposed to one that refused this rename or link (on a file
// system without hard links link() fails with EPERM).
bool renameUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }
bool linkUnsupported(int error) { return error == EPERM || error == ENOSYS || error == ENOTSUP; }

}  // namespace

bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (!renameUnsupported(errno))
        return false;
    // No no-replace rename here: a hard link fails on an existing name as well.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (!linkUnsupported(errno))
        return false;
    return PublishByPlaceholder(from, to);
}

bool PublishByPlaceholder(const std::string& from, const std::string& to)
{
    if (!platform::UniqueFd(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)))
        return false;
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    const int error = errno;
    unlink(to.c_str());
    errno = error;
    return false;
}

bool SyncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const platform::UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A file system that cannot sync a folder (EINVAL) keeps its entries by its own rules.
    return fd && (fsync(fd.get()) == 0 || errno == EINVAL);
}

WriteOutcome WriteReceivedFile(const std::string& finalPath, const void* data, std::size_t size, bool heif,
                               const std::string& noteFolder)
{
    const std::string temporary = TemporaryPathFor(finalPath, heif);
    platform::UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd)
        return errno == EEXIST ? WriteOutcome::NameTaken : WriteOutcome::OpenFailed;
    const std::string note = NoteWriting(noteFolder, fd.get(), temporary, finalPath, size);
    // The camera has deleted the picture once its bytes arrived: they reach the disk before the file is published,
    // and the file's name reaches it before the file is reported saved.
    bool written = host::writeAll(fd.get(), data, size) && fdatasync(fd.get()) == 0;
    written = fd.close() && written;
    if (!written) {
        unlink(temporary.c_str());
        EndWritingNote(note);
        return WriteOutcome::WriteFailed;
    }
    if (!RenameNoReplace(temporary, finalPath)) {
        const bool taken = errno == EEXIST;
        unlink(temporary.c_str());
        EndWritingNote(note);
        return taken ? WriteOutcome::NameTaken : WriteOutcome::WriteFailed;
    }
    if (!SyncFolderOf(finalPath))
        debugmsg("file write = [%s] the folder could not be synced (errno %d)", finalPath.c_str(), errno);
    EndWritingNote(note);
    return WriteOutcome::Saved;
}
