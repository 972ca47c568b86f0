/*
 * Runs nm as a child process with its output on a pipe, collects the text until the pipe ends,
 * then reaps the child and takes the third field of each line as a name.
 */
#include "testsupport/ExportedSymbols.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

extern char** environ;

namespace testsupport {

std::optional<std::set<std::string>> exportedSymbols(const std::string& path)
{
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // argv needs writable char pointers, so the words live in strings.
    std::string nm = "nm", dynamic = "-D", defined = "--defined-only", file = path;
    char* argv[] = {nm.data(), dynamic.data(), defined.data(), file.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "nm", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The read loop ends only when no write end is open, this process's own included.
    close(out[1]);
    std::string text;
    char buffer[4096];
    // Read before waiting: nm would block on a full pipe and never exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    // A failed spawn leaves no child, so waitpid is skipped.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;

    // Each line: address, kind, name.
    std::set<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name)
            names.insert(name);
    }
    return names;
}

}  // namespace testsupport
