/*
 * Starts a linked application in two steps: LinkedApplicationCommand turns the path into a program
 * with its arguments, depending on what the path is on disk, and LaunchLinkedApplication hands
 * that to the process launcher. LinkedApplicationArguments prepares the argument list beforehand
 * from the option text and the saved file.
 */
#include "files/LinkedApplication.h"

#include <sys/stat.h>

#include "host/Bundle.h"
#include "host/DesktopEntry.h"
#include "host/Process.h"
#include "platform/DebugLog.h"

std::vector<std::string> LinkedApplicationArguments(const std::string& options, const std::string& savedPath)
{
    std::vector<std::string> arguments;
    if (!options.empty()) {
        std::size_t start = 0;
        // Each blank ends an argument, so two in a row give an empty one: "-a  -b" with "/p/x.JPG"
        // gives "-a", "", "-b" and "/p/x.JPG".
        for (std::size_t blank; (blank = options.find(' ', start)) != std::string::npos; start = blank + 1)
            arguments.push_back(options.substr(start, blank - start));
        arguments.push_back(options.substr(start));
    }
    arguments.push_back(savedPath);
    return arguments;
}

std::optional<std::vector<std::string>>
LinkedApplicationCommand(const std::string& launchPath, const std::vector<std::string>& arguments, std::string* error)
{
    struct stat info {};
    // A path that stat cannot find is no error here: it skips both special cases and is passed on
    // as the program itself.
    const bool found = stat(launchPath.c_str(), &info) == 0;
    if (found && S_ISREG(info.st_mode) && host::isDesktopEntryPath(launchPath)) {
        // The entry is read at every launch, as a menu reads it: an update of the application takes effect.
        const std::optional<host::DesktopEntry> entry = host::DesktopEntry::read(launchPath, error);
        if (!entry)
            return std::nullopt;
        return entry->command(arguments);
    }
    std::vector<std::string> command{launchPath};
    if (found && S_ISDIR(info.st_mode)) {
        host::Bundle* bundle = host::Bundle::open(launchPath);
        // The path is copied into command before the bundle is released; a bundle that cannot be
        // opened and one without an executable both leave it empty and are refused below.
        command.front() = bundle ? bundle->executablePath().value_or(std::string()) : std::string();
        if (bundle)
            bundle->release();
        if (command.front().empty()) {
            if (error)
                *error = "the folder is no application bundle with an executable";
            return std::nullopt;
        }
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

pid_t LaunchLinkedApplication(const std::string& launchPath, const std::vector<std::string>& arguments)
{
    std::string error;
    const std::optional<std::vector<std::string>> command = LinkedApplicationCommand(launchPath, arguments, &error);
    if (!command) {
        debugmsg("linked application [%s] not started: %s", launchPath.c_str(), error.c_str());
        return -1;
    }
    // The first element is the program and goes separately, so only the rest is passed as
    // arguments.
    return host::process::launch(command->front(), std::vector<std::string>(command->begin() + 1, command->end()));
}
