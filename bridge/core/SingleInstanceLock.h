#pragma once
// The single-instance lock: one running host per user, through a POSIX record lock on a file in the user's private
// runtime folder (platform/PrivateRuntimeFolder.h), so that each user of the computer runs one host of their own.

// The folder and file of the lock inside the private runtime folder.
constexpr const char* kLockFolderName = "lock";
constexpr const char* kLockFileName = "KVTether.lock";

// Takes the lock in the user's private runtime folder; the locked file's descriptor, or -1.
int SyncLock();
// The same in another private folder (tests): the lock file is <folder>/lock/KVTether.lock.
int SyncLockAt(const char* folder);
// Releases the lock (lockf F_ULOCK) and returns that call's result; the descriptor is closed.
int SyncUnlock(int fd);
