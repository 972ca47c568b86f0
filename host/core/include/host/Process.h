#pragma once
// Child processes, started from an argument vector with posix_spawn and never through a shell.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "host/Export.h"

namespace host::process {

struct Result {
    int exitStatus = -1;  // the exit code, or 128 + signal number
    std::string output;   // standard output when captured
};

// The executable is a path, or a plain name looked up in PATH; argv[0] is the executable as given. The child gets
// standard input, output and error of ours (output through a pipe when captured) and no other descriptor.
// Runs executable with argv[1..] = arguments and waits for it. nullopt when it cannot be started.
HOST_API std::optional<Result> run(const std::string& executable, const std::vector<std::string>& arguments,
                                   bool captureOutput);

// Starts executable without waiting; the child is reaped in the background. Returns its pid, or -1.
HOST_API pid_t launch(const std::string& executable, const std::vector<std::string>& arguments);

// The process's file-creation mask, read without changing it (umask() itself would race with other threads);
// 022 when it cannot be read.
HOST_API mode_t fileCreationMask();

}  // namespace host::process
