#pragma once
// Ending an earlier instance of this application whose process id a settings file recorded. A recorded id is
// only trusted when it names a live process of this user that runs this same executable: anything else (an id
// reused by another program, a process of another user) is never signalled.
#include <sys/types.h>

// Whether pid is another live process of this user running this executable.
bool IsProcessOfThisProgram(pid_t pid);

// Sends such a process SIGTERM, then up to `tries` times waits up to waitMilliseconds for it to end and sends
// SIGKILL while it has not. The process is held through a process descriptor, so a reused id is never hit.
// False when pid is no process of this program (nothing is signalled).
bool TerminateProcessOfThisProgram(pid_t pid, int tries = 5, int waitMilliseconds = 1000);
