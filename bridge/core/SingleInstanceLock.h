#pragma once
// The single-instance lock: one running host per computer, through a POSIX record lock on a file under /tmp.
#include <sys/types.h>

// The folder and file of the lock.
constexpr const char* kLockRootFolder = "/tmp/KORVALUX";
constexpr const char* kLockFolderName = "lock";
constexpr const char* kLockFileName = "KVTether.lock";

// Takes the lock at the default place; the locked file's descriptor, or -1.
int SyncLock();
// The same with another root folder (tests); the lock file is <root>/lock/KVTether.lock.
int SyncLockAt(const char* rootFolder);
// Releases the lock (lockf F_ULOCK) and returns that call's result; the descriptor is closed.
int SyncUnlock(int fd);
// Creates path as a folder (with missing parents) with the given mode when nothing exists there. An existing
// path is never changed. true when path is then a real folder (not a link) of this user, or root's with the
// sticky bit.
bool CreateFolderWithPermission(const char* path, mode_t mode);
