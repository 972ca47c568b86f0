#pragma once
// The panel host's commands: one row each, with its verb, its arguments and what it does. A reply is one line:
// "ok", a value, or "error: ..." (also for an unknown verb or a wrong number of arguments).
#include <cstddef>
#include <string>
#include <vector>

class PanelHostTool;

struct HostCommand {
    const char* verb;
    const char* arguments;  // as the help shows them
    std::size_t fewest, most;
    std::string (*run)(PanelHostTool& tool, const std::vector<std::string>& args);
    // The last argument is the rest of the line as written, blanks and all: a path such as a backup's, whose name
    // holds blank-padded dates.
    bool lastTakesRest = false;
};

const std::vector<HostCommand>& HostCommands();
// The reply to one input line; empty for an empty line.
std::string RunHostCommand(PanelHostTool& tool, const std::string& line);
