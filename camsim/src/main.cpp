// camsim: the camera simulator as a command. Prints "ready" once it listens, then one line per event and the
// reply to each command read from standard input; end of input or "quit" ends it.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "camsim/Commands.h"
#include "camsim/Simulator.h"

namespace {

std::mutex g_outMutex;

void printLine(const std::string& line)
{
    std::lock_guard lock(g_outMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string models = "The models (--model NAME, " + camsim::Options().model +
                               " unless given): " + camsim::modelList() + "\n";
    if (camsim::asksForHelp(args)) {
        std::printf("%s%s", camsim::usageText(), models.c_str());
        return 0;
    }
    std::string error;
    auto options = camsim::parseArguments(args, &error);
    if (!options) {
        std::fprintf(stderr, "camsim: %s\n%s%s", error.c_str(), camsim::usageText(), models.c_str());
        return 2;
    }
    camsim::Simulator sim(*options);
    sim.setEventSink(printLine);
    if (!sim.start()) {
        std::fprintf(stderr, "camsim: %s\n", sim.error().c_str());
        return 1;
    }
    printLine("ready");
    for (std::string line; std::getline(std::cin, line);) {
        std::string parseError;
        auto c = camsim::parseCommand(line, &parseError);
        if (c && c->kind == camsim::Command::Kind::Quit)
            break;
        std::string reply = sim.command(line);
        if (!reply.empty())
            printLine(reply);
    }
    sim.stop();
    return 0;
}
