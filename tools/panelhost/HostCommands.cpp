/*
 * Turns one line of text into a call of a command function and its reply. RunHostCommand takes the
 * verb, looks up its row in the table from HostCommands, splits the remaining words by that row's
 * rules and checks their count before it calls the row's function. The table joins the general
 * commands here with the rows of the aids, controller, focus, sequence and settings commands. The
 * functions act on the tool they are given and keep no state of their own.
 */
#include "HostCommands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "AidCommands.h"
#include "ControllerCommands.h"
#include "FocusCommands.h"
#include "LiveViewCommands.h"
#include "PanelHostTool.h"
#include "SequenceCommands.h"
#include "SettingsCommands.h"

namespace {

std::string ok() { return "ok"; }

std::string error(const std::string& why) { return "error: " + why; }

// A control id in decimal.
bool controlId(const std::string& text, std::uint32_t* id)
{
    // At most nine digits, so the largest value is 999999999 and the conversion cannot overflow 32
    // bits; signs and blanks are refused too.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return false;
    *id = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// "on" or "off".
bool onOff(const std::string& text, bool* on)
{
    if (text != "on" && text != "off")
        return false;
    *on = text == "on";
    return true;
}

std::string reports(PanelHostTool& tool, const std::vector<std::string>& args)
{
    const std::string& which = args[0];
    if (which == "all")
        tool.SetReports(PanelHostTool::Reports::All);
    else if (which == "on")
        tool.SetReports(PanelHostTool::Reports::Events);
    else if (which == "off")
        tool.SetReports(PanelHostTool::Reports::Off);
    else
        return error("reports on, all or off");
    return ok();
}

// One entry per panel as id:name:state, for example "12:camera:on", with a blank between entries.
// With no panels the reply is "none", because an empty reply is what an empty input line gets.
std::string panels(PanelHostTool& tool, const std::vector<std::string>&)
{
    std::string text;
    for (const PanelHost::PanelInfo& panel : tool.Host().Panels()) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(panel.controlId) + ":" + panel.name + ":" + (panel.shown ? "on" : "off");
    }
    return text.empty() ? "none" : text;
}

std::string show(PanelHostTool& tool, const std::vector<std::string>& args)
{
    std::uint32_t id = 0;
    if (!controlId(args[0], &id))
        return error("bad panel id: " + args[0]);
    KVTBase* panel = tool.Host().FindPanel(id);
    if (!panel)
        return error("no panel " + args[0]);
    // With the ID alone the command only asks for the state; the panel was looked up first so that
    // an unknown ID is an error in both forms.
    if (args.size() == 1)
        return panel->GetShowCtrl() ? "on" : "off";
    bool on = false;
    if (!onOff(args[1], &on))
        return error("show ID on or off");
    tool.Host().ShowPanel(id, on);
    return ok();
}

std::string save(PanelHostTool& tool, const std::vector<std::string>&)
{
    tool.Host().SaveSettings();
    return ok();
}

std::string load(PanelHostTool& tool, const std::vector<std::string>&)
{
    tool.Host().LoadSettings();
    return ok();
}

// Walks the same table that dispatch uses, so a new row shows up here without further work. The
// table is complete by then, since this function is reached through one of its rows.
std::string help(PanelHostTool&, const std::vector<std::string>&)
{
    std::string text;
    for (const HostCommand& command : HostCommands()) {
        if (!text.empty())
            text += "; ";
        text += command.verb;
        if (*command.arguments)
            text += std::string(" ") + command.arguments;
    }
    return text;
}

std::string quit(PanelHostTool& tool, const std::vector<std::string>&)
{
    tool.Exit();
    return ok();
}

}  // namespace

const std::vector<HostCommand>& HostCommands()
{
    // Built once, on the first call, and not changed afterwards; references and iterators into it
    // therefore stay valid between calls.
    static const std::vector<HostCommand> commands = [] {
        std::vector<HostCommand> rows = {
            {"reports", "on|all|off", 1, 1, &reports},
            {"panels", "", 0, 0, &panels},
            {"show", "ID [on|off]", 1, 2, &show},
            {"save", "", 0, 0, &save},
            {"load", "", 0, 0, &load},
            {"liveview", "on|off", 1, 1, &LiveViewCommand},
            {"zoom", "PERCENT", 1, 1, &ZoomCommand},
            {"zoom-pos", "X Y", 2, 2, &ZoomPositionCommand},
            {"rotate", "", 0, 0, &RotateCommand},
            {"view-size", "W H", 2, 2, &ViewSizeCommand},
            {"geometry", "", 0, 0, &GeometryCommand},
            {"frame-stats", "", 0, 0, &FrameStatsCommand},
            {"frame", "save FILE", 2, 2, &FrameCommand, true},
        };
        // The panels' own commands.
        rows.insert(rows.end(), AidCommandRows().begin(), AidCommandRows().end());
        const std::vector<HostCommand>& camera = ControllerHostCommands();
        rows.insert(rows.end(), camera.begin(), camera.end());
        rows.insert(rows.end(), FocusCommandRows().begin(), FocusCommandRows().end());
        rows.insert(rows.end(), SequenceCommandRows().begin(), SequenceCommandRows().end());
        const std::vector<HostCommand>& settings = SettingsHostCommands();
        rows.insert(rows.end(), settings.begin(), settings.end());
        rows.push_back({"help", "", 0, 0, &help});
        rows.push_back({"quit", "", 0, 0, &quit});
        return rows;
    }();
    return commands;
}

std::string RunHostCommand(PanelHostTool& tool, const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb.empty())
        return {};
    // The first row with the verb wins, so a later row that repeats a verb would never run. The
    // match is exact, including case.
    const auto command = std::find_if(HostCommands().begin(), HostCommands().end(),
                                      [&verb](const HostCommand& row) { return verb == row.verb; });
    if (command == HostCommands().end())
        return error("unknown command: " + verb);
    std::vector<std::string> args;
    // A row with lastTakesRest stops splitting one argument early, and tests that before reading
    // so no word is lost. For "frame save my file.jpg", with most = 2, the loop takes "save" and
    // leaves "my file.jpg" for the step below.
    for (std::string arg; (!command->lastTakesRest || args.size() + 1 < command->most) && in >> arg;)
        args.push_back(arg);
    if (command->lastTakesRest) {
        std::string rest;
        std::getline(in >> std::ws, rest);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
            rest.pop_back();
        // A missing rest is not added as an empty argument, so the count check below refuses
        // "frame save" with one argument instead of two.
        if (!rest.empty())
            args.push_back(rest);
    }
    // The command functions index args without checking, so this has to come before the call.
    if (args.size() < command->fewest || args.size() > command->most)
        return error("wrong number of arguments for " + verb);
    return command->run(tool, args);
}
