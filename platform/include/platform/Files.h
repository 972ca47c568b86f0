#pragma once
// File functions over descriptors. The access and creation flags are this layer's own constants; CreateFile
// translates them to the platform's open flags.
#include <cstddef>

#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"

// Access: exactly one of these.
constexpr int FILE_ACCESS_READ_ONLY = 0x0;
constexpr int FILE_ACCESS_WRITE_ONLY = 0x1;
constexpr int FILE_ACCESS_READ_WRITE = 0x2;
// Creation: any combination.
constexpr int FILE_CREATION_CREATE = 0x200;     // create the file when it is missing
constexpr int FILE_CREATION_EXCLUSIVE = 0x800;  // with CREATE: fail when the file exists
constexpr int FILE_CREATION_NO_FOLLOW = 0x100;  // fail when the last path component is a link

extern "C" {

// Opens path with access | creation (bits of either argument are accepted in both) and mode as the permission of a
// new file. INVALID_HANDLE_VALUE when the open fails or a flag is unknown (errno EINVAL). The descriptor is not
// inherited by launched programs.
RAVEL_EXPORT HANDLE CreateFile(const char* path, int access, unsigned int mode, void* security, int creation,
                               int attributes);
// A non-NULL overlapped pointer gives FALSE without any I/O. The count receives the bytes moved, all ones on error.
RAVEL_EXPORT BOOL ReadFile(HANDLE file, void* buffer, unsigned long toRead, unsigned long* read, void* overlapped);
RAVEL_EXPORT BOOL WriteFile(HANDLE file, const void* buffer, unsigned long toWrite, unsigned long* written,
                            void* overlapped);
// The file's size; high, when given, receives 0. All ones when the handle is no open file.
RAVEL_EXPORT unsigned long GetFileSize(HANDLE file, unsigned long* high);
RAVEL_EXPORT BOOL FlushFileBuffers(HANDLE handle);
RAVEL_EXPORT BOOL DeleteFile(const char* path);
RAVEL_EXPORT void RtlCopyMemory(void* destination, const void* source, size_t length);
}
