#pragma once
// The application the user linked to a kind of file, started with the saved file as its last argument. It is
// started from an argument vector, never through a shell, and reaped by host/core when it ends.
#include <string>
#include <sys/types.h>
#include <vector>

// The option text split at every blank " ", followed by the saved path; the saved path alone for no options.
std::vector<std::string> LinkedApplicationArguments(const std::string& options, const std::string& savedPath);

// The program to start for a linked application: a bundle folder gives its executable, anything else is taken
// as the program itself. Empty when a folder is no bundle with an executable.
std::string LinkedApplicationExecutable(const std::string& launchPath);

// Starts the linked application without waiting for it; its pid, or -1 when it cannot be started.
pid_t LaunchLinkedApplication(const std::string& launchPath, const std::vector<std::string>& arguments);
