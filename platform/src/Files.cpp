/*
 * Offers handle-based file calls on top of POSIX descriptors. CreateFile translates the flags and
 * wraps the new descriptor in a FileHandle; reads, writes and size queries get it back through
 * openFile, which also refuses a closed one. Failure shows as FALSE, INVALID_HANDLE_VALUE or ~0UL,
 * depending on the call.
 */
#include "platform/Files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/FileHandle.h"

namespace {

constexpr int kAccessMask = 0x3;
constexpr int kKnownCreation = FILE_CREATION_CREATE | FILE_CREATION_EXCLUSIVE | FILE_CREATION_NO_FOLLOW;

// The platform open flags for this layer's flags, or -1 for bits this layer does not define.
int openFlags(int flags)
{
    int result = 0;
    switch (flags & kAccessMask) {
    case FILE_ACCESS_READ_ONLY: result = O_RDONLY; break;
    case FILE_ACCESS_WRITE_ONLY: result = O_WRONLY; break;
    case FILE_ACCESS_READ_WRITE: result = O_RDWR; break;
    default: return -1;
    }
    int creation = flags & ~kAccessMask;
    // One unknown bit rejects the whole request, so a caller never gets a file opened with part of
    // its flags ignored.
    if (creation & ~kKnownCreation)
        return -1;
    if (creation & FILE_CREATION_CREATE)
        result |= O_CREAT;
    if (creation & FILE_CREATION_EXCLUSIVE)
        result |= O_EXCL;
    if (creation & FILE_CREATION_NO_FOLLOW)
        result |= O_NOFOLLOW;
    // O_CLOEXEC is added for every file, so descriptors do not leak into programs started with
    // exec.
    return result | O_CLOEXEC;
}

FileHandle* openFile(HANDLE handle)
{
    FileHandle* file = HandleObj::as<FileHandle>(handle, HANDLE_TYPE_FILE);
    return file && file->fd() >= 0 ? file : nullptr;
}

void storeCount(unsigned long* out, ssize_t count)
{
    // A failed call's -1 is stored as ~0UL, the same mark GetFileSize uses; callers that pass no
    // pointer are fine.
    if (out)
        *out = count < 0 ? ~0UL : static_cast<unsigned long>(count);
}

}  // namespace

extern "C" {

HANDLE CreateFile(const char* path, int access, unsigned int mode, void* security, int creation, int attributes)
{
    int flags = openFlags(access | creation);
    if (!path || flags < 0) {
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(path, flags, static_cast<mode_t>(mode));
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    return new FileHandle(fd);
}

BOOL ReadFile(HANDLE handle, void* buffer, unsigned long toRead, unsigned long* read, void* overlapped)
{
    FileHandle* file = openFile(handle);
    if (overlapped || !file)
        return FALSE;
    ssize_t n = ::read(file->fd(), buffer, toRead);
    storeCount(read, n);
    // A short read is a success too: at end of file the result is TRUE with a count of 0.
    return n >= 0 ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, unsigned long toWrite, unsigned long* written, void* overlapped)
{
    FileHandle* file = openFile(handle);
    if (overlapped || !file)
        return FALSE;
    ssize_t n = ::write(file->fd(), buffer, toWrite);
    storeCount(written, n);
    return n >= 0 ? TRUE : FALSE;
}

unsigned long GetFileSize(HANDLE handle, unsigned long* high)
{
    if (high)
        *high = 0;
    FileHandle* file = openFile(handle);
    struct stat st {};
    if (!file || fstat(file->fd(), &st) != 0)
        return ~0UL;
    return static_cast<unsigned long>(st.st_size);
}

BOOL FlushFileBuffers(HANDLE handle)
{
    // There is no type check here, unlike in the calls above: the object's own flash() decides the
    // result.
    HandleObj* object = HandleObj::from(handle);
    return object && object->flash() ? TRUE : FALSE;
}

BOOL DeleteFile(const char* path) { return path && unlink(path) == 0 ? TRUE : FALSE; }

void RtlCopyMemory(void* destination, const void* source, size_t length)
{
    // memmove allows overlapping ranges; the length test keeps null pointers with length 0 away
    // from it.
    if (length)
        std::memmove(destination, source, length);
}
}
