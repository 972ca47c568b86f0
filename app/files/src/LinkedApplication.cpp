#include "files/LinkedApplication.h"

#include <sys/stat.h>

#include "host/Bundle.h"
#include "host/Process.h"

std::vector<std::string> LinkedApplicationArguments(const std::string& options, const std::string& savedPath)
{
    std::vector<std::string> arguments;
    if (!options.empty()) {
        std::size_t start = 0;
        for (std::size_t blank; (blank = options.find(' ', start)) != std::string::npos; start = blank + 1)
            arguments.push_back(options.substr(start, blank - start));
        arguments.push_back(options.substr(start));
    }
    arguments.push_back(savedPath);
    return arguments;
}

std::string LinkedApplicationExecutable(const std::string& launchPath)
{
    struct stat info {};
    if (stat(launchPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return launchPath;
    host::Bundle* bundle = host::Bundle::open(launchPath);
    if (!bundle)
        return {};
    const std::string executable = bundle->executablePath().value_or(std::string());
    bundle->release();
    return executable;
}

pid_t LaunchLinkedApplication(const std::string& launchPath, const std::vector<std::string>& arguments)
{
    const std::string executable = LinkedApplicationExecutable(launchPath);
    if (executable.empty())
        return -1;
    return host::process::launch(executable, arguments);
}
