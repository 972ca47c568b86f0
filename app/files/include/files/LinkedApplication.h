#pragma once
// The application the user linked to a kind of file, started with the saved file as its last argument. It is
// started from an argument vector, never through a shell, and reaped by host/core when it ends.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The option text split at every blank " ", followed by the saved path; the saved path alone for no options.
// The options have no quoting: "two words" in quotes gives the two arguments "two and words".
std::vector<std::string> LinkedApplicationArguments(const std::string& options, const std::string& savedPath);

// The program to start for a linked application and its arguments. A bundle folder gives its executable with the
// arguments; a desktop entry ("....desktop") its Exec line with the arguments in place of the file field code;
// anything else is taken as the program itself. nullopt, with the reason in *error when given, when a folder is
// no bundle with an executable or a desktop entry is refused.
std::optional<std::vector<std::string>> LinkedApplicationCommand(const std::string& launchPath,
                                                                 const std::vector<std::string>& arguments,
                                                                 std::string* error = nullptr);

// Starts the linked application without waiting for it; its pid, or -1 when it cannot be started.
pid_t LaunchLinkedApplication(const std::string& launchPath, const std::vector<std::string>& arguments);
