/*
 * Carries out the settings and status commands, each on the one panel that owns the operation. A
 * handler checks any numeric argument first, then withPanel finds the panel and runs a lambda on
 * it, so a bad number is reported even where the panel is missing. Operations that change the
 * camera mostly answer with a number, which result turns into ok or an error; the reading commands
 * build their text from the panel's getters.
 */
#include "SettingsCommands.h"

#include <ctime>
#include <iterator>

#include "CommandArguments.h"
#include "NewFile.h"
#include "PanelHostTool.h"
#include "host/OutsideFile.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/settings/KVTCtrlBattery.h"
#include "panels/settings/KVTCtrlImageInfomation.h"
#include "panels/settings/KVTCtrlMediaInfo.h"
#include "panels/settings/KVTCtrlPriority.h"
#include "panels/settings/KVTCtrlSetUp.h"
#include "panels/settings/KVTCtrlTitlePain.h"
#include "platform/PathUtils.h"

namespace {

std::string ok() { return "ok"; }

std::string error(const std::string& why) { return CommandError(why); }

bool number(const std::string& text, long lowest, long highest, long* value)
{
    return WholeNumber(text, lowest, highest, value);
}

// Runs a command on the panel of that id and class; an error without one.
template <typename Panel, typename Run>
std::string withPanel(PanelHostTool& tool, std::uint32_t id, Run run)
{
    // The cast gives null for a missing panel and for one of another class, so both end in the
    // same error.
    auto* panel = dynamic_cast<Panel*>(tool.Host().FindPanel(id));
    return panel ? run(*panel) : error("no panel " + std::to_string(id));
}

// The arguments from first on, joined by single blanks (a text of several words).
std::string joined(const std::vector<std::string>& args, std::size_t first)
{
    std::string text;
    // The blank goes before each word but the first: for the words 1, My, Name and first 1 the
    // text is "My Name". With first past the end it is empty.
    for (std::size_t i = first; i < args.size(); ++i)
        text += (i > first ? " " : "") + args[i];
    return text;
}

// 0 is success; any other number is shown as it came.
std::string result(long value) { return value == 0 ? ok() : error("the camera answered " + std::to_string(value)); }

std::string formatCard(PanelHostTool& tool, const std::vector<std::string>& args)
{
    long slot = 0;
    // Slots count from 1 here and go to the panel unchanged.
    if (!number(args[0], 1, 3, &slot))
        return error("format-card 1 to 3");
    return withPanel<KVTCtrlSetUp>(tool, PANEL_ID_SET_UP,
                                   [slot](KVTCtrlSetUp& s) { return result(s.FormatMemoryCard(slot)); });
}

std::string reset(PanelHostTool& tool, const std::vector<std::string>& args)
{
    long value = 0;
    // The upper bound 0xFFFF is the 65535 of the message.
    if (!number(args[0], 0, 0xFFFF, &value))
        return error("reset N, 0 to 65535");
    return withPanel<KVTCtrlSetUp>(tool, PANEL_ID_SET_UP,
                                   [value](KVTCtrlSetUp& s) { return result(s.ResetSetting(value)); });
}

// Sets the camera clock to the computer's local time; the reply is that time as the camera's format shows it.
std::string clock(PanelHostTool& tool, const std::vector<std::string>&)
{
    return withPanel<KVTCtrlSetUp>(tool, PANEL_ID_SET_UP, [](KVTCtrlSetUp& s) {
        const std::time_t now = std::time(nullptr);
        struct tm local {};
        // Fills the caller's own struct, unlike localtime, which returns a shared one.
        localtime_r(&now, &local);
        const long answer = s.SetCameraDateTime(&local);
        // The same struct is sent and shown, so the reply is the time that was set, not a later
        // reading of the clock.
        return answer == 0 ? s.FormatDateTime(&local) : result(answer);
    });
}

// The camera's settings into FOLDER under the panel's file name; the reply is the file's path.
std::string backup(PanelHostTool& tool, const std::vector<std::string>& args)
{
    // The settings are fetched in full before the path is built, so a camera that gives none
    // leaves no file behind.
    return withPanel<KVTCtrlSetUp>(tool, PANEL_ID_SET_UP, [&args](KVTCtrlSetUp& s) {
        long size = 0;
        const std::unique_ptr<std::uint8_t[]> blob = s.GetBackupSettings(&size);
        if (!blob)
            return error("the camera gave no settings");
        std::string path = args[0];
        // The user names only the folder; the file name is the panel's.
        AppendPath(path, s.GetBackupFileName());
        std::string why;
        // The reason is filled in by the writer and passed on with the path.
        if (!WriteNewFile(path, blob.get(), static_cast<std::size_t>(size), &why))
            return error("cannot write " + path + ": " + why);
        return path;
    });
}

// A backup file back to the camera.
std::string restore(PanelHostTool& tool, const std::vector<std::string>& args)
{
    return withPanel<KVTCtrlSetUp>(tool, PANEL_ID_SET_UP, [&args](KVTCtrlSetUp& s) {
        // The file is the user's: a FIFO or a device named here is refused, not waited on.
        auto read = host::readOutsideFile(args[0], static_cast<std::uint64_t>(KVTCtrlSetUp::kMaxBackupSize));
        // The read yields either an error or the bytes, and the error has to be ruled out before
        // the bytes are taken below.
        if (const auto* refused = std::get_if<host::OutsideFileError>(&read)) {
            // A file over kMaxBackupSize cannot be a backup, so its size is reported as a wrong
            // kind of file rather than as a failed read.
            if (refused->kind == host::OutsideFileError::Kind::TooLarge)
                return error("not a settings file");
            if (refused->kind == host::OutsideFileError::Kind::NotRegular)
                return error("not a regular file: " + args[0]);
            return error("cannot read " + args[0]);
        }
        // A reference into read, not a copy, so read has to live until the camera has taken the
        // bytes.
        const std::vector<std::uint8_t>& bytes = std::get<std::vector<std::uint8_t>>(read);
        int formatError = 0;
        const long answer = s.SetBackupSettings(bytes.data(), static_cast<long>(bytes.size()), &formatError);
        if (answer == 0)
            return ok();
        // A failure with formatError set blames the file; with formatError still 0 the camera's
        // number is shown.
        return formatError ? error("not a settings file for this camera") : result(answer);
    });
}

std::string title(PanelHostTool& tool, const std::vector<std::string>&)
{
    return withPanel<KVTCtrlTitlePain>(tool, PANEL_ID_TITLE_PANE, [](KVTCtrlTitlePain& t) {
        const std::string text = t.GetTitleText();
        // An empty title is answered with a word, so the reply is not blank.
        return text.empty() ? std::string("none") : text;
    });
}

// Without a mode: the mode the title pane holds. With one: the title pane's whole switch.
std::string priority(PanelHostTool& tool, const std::vector<std::string>& args)
{
    // 0 means that no mode was given; it cannot be typed, since the check accepts only 1 and 2.
    long mode = 0;
    if (!args.empty() && !number(args[0], 1, 2, &mode))
        return error("priority 1 or 2");
    return withPanel<KVTCtrlTitlePain>(tool, PANEL_ID_TITLE_PANE, [mode](KVTCtrlTitlePain& t) {
        if (mode == 0)
            return std::to_string(t.GetPriorityMode());
        return result(t.ChangePriorityMode(mode, true, true));
    });
}

// copyright 1|2 reads a text; with TEXT it writes it, keeping the other.
std::string copyright(PanelHostTool& tool, const std::vector<std::string>& args)
{
    long which = 0;
    if (!number(args[0], 1, 2, &which))
        return error("copyright 1 or 2 [TEXT]");
    return withPanel<KVTCtrlImageInfomation>(tool, PANEL_ID_IMAGE_INFORMATION, [&](KVTCtrlImageInfomation& p) {
        // The number alone is a read; any word after it makes the command a write.
        if (args.size() == 1)
            return which == 1 ? p.GetCopyrightText1() : p.GetCopyrightText2();
        const std::string text = joined(args, 1);
        if (which == 1)
            p.SetCopyrightText1(text);
        else
            p.SetCopyrightText2(text);
        return ok();
    });
}

std::string comment(PanelHostTool& tool, const std::vector<std::string>& args)
{
    return withPanel<KVTCtrlImageInfomation>(tool, PANEL_ID_IMAGE_INFORMATION, [&](KVTCtrlImageInfomation& p) {
        if (args.empty())
            return p.GetUserComment();
        p.SetUserComment(joined(args, 0));
        return ok();
    });
}

std::string battery(PanelHostTool& tool, const std::vector<std::string>&)
{
    return withPanel<KVTCtrlBattery>(tool, PANEL_ID_BATTERY, [](KVTCtrlBattery& b) {
        // Each name is paired with its getter here, and the order of the rows is the order of the
        // reply.
        const std::pair<const char*, long> rows[] = {{"Battery", b.GetBattery()},
                                                     {"BodyBatteryRatio", b.GetBodyBatteryRatio()},
                                                     {"Battery2", b.GetBattery2()},
                                                     {"BodyBattery2Ratio", b.GetBodyBattery2Ratio()},
                                                     {"BatteryGrip", b.GetBatteryGrip()},
                                                     {"GripBatteryRatio", b.GetGripBatteryRatio()},
                                                     {"BatteryGrip2", b.GetBatteryGrip2()},
                                                     {"GripBattery2Ratio", b.GetGripBattery2Ratio()},
                                                     {"BatteryDisplayType", b.GetBatteryDisplayType()}};
        std::string text;
        // A blank is put only between pairs, as in "Battery=80 BodyBatteryRatio=75". The values
        // are the panel's plain numbers.
        for (const auto& [name, value] : rows)
            text += (text.empty() ? "" : " ") + std::string(name) + "=" + std::to_string(value);
        return text;
    });
}

// Each slot's status, remaining count and shown text, then the recording destination and the image quality.
std::string media(PanelHostTool& tool, const std::vector<std::string>&)
{
    return withPanel<KVTCtrlMediaInfo>(tool, PANEL_ID_MEDIA_INFO, [](KVTCtrlMediaInfo& m) {
        // All slots are read before any text is built, in the order status, remaining, text.
        const struct {
            long status, remaining;
            std::string text;
        } slots[] = {{m.GetSlot1Status(), m.GetSlot1Remaining(), m.GetSlot1RemainingText()},
                     {m.GetSlot2Status(), m.GetSlot2Remaining(), m.GetSlot2RemainingText()},
                     {m.GetSlot3Status(), m.GetSlot3Remaining(), m.GetSlot3RemainingText()}};
        std::string text;
        // Indexes start at 0 and the names at 1. An empty text becomes "-" so that the third field
        // is never blank, as in "slot1=1,250,-"; the closing blank parts the slot from what
        // follows.
        for (std::size_t i = 0; i < std::size(slots); ++i)
            text += "slot" + std::to_string(i + 1) + "=" + std::to_string(slots[i].status) + "," +
                    std::to_string(slots[i].remaining) + "," + (slots[i].text.empty() ? "-" : slots[i].text) + " ";
        return text + "record=" + std::to_string(m.GetMediaRecord()) +
               " quality=" + std::to_string(m.GetImageQuality());
    });
}

// Texts may hold blanks: every word after the command is taken.
constexpr std::size_t kTextWords = 256;

}  // namespace

// The numbers are the fewest and the most arguments. Handlers that read args[0] untested need a
// fewest of 1; priority and comment allow 0 and test for empty themselves. The table is built at
// the first call and lives to the end of the program, so the reference stays valid.
const std::vector<HostCommand>& SettingsHostCommands()
{
    static const std::vector<HostCommand> commands = {
        {"format-card", "N", 1, 1, &formatCard},
        {"reset", "N", 1, 1, &reset},
        {"clock", "", 0, 0, &clock},
        {"backup", "FOLDER", 1, 1, &backup, true},
        {"restore", "FILE", 1, 1, &restore, true},
        {"title", "", 0, 0, &title},
        {"priority", "[1|2]", 0, 1, &priority},
        {"copyright", "1|2 [TEXT]", 1, kTextWords, &copyright},
        {"comment", "[TEXT]", 0, kTextWords, &comment},
        {"battery", "", 0, 0, &battery},
        {"media", "", 0, 0, &media},
    };
    return commands;
}
