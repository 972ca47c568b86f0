/*
 * Lets typed commands read and write panel properties and drive the camera controller. Property
 * commands go through withFamily, which settles the panel and the property family before it runs
 * the actual work; shooting, focus, lock and zoom commands go through withController, which finds
 * the controller panel anew for each command. Both answer with an error when their target is
 * missing, so the lambdas handed to them can count on a live panel. Arguments that need no panel
 * are checked before the controller is looked up.
 */
#include "ControllerCommands.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "PanelHostTool.h"
#include "PropertyFamilies.h"
#include "SequenceCommands.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/framework/PanelControlIds.h"

namespace {

std::string ok() { return "ok"; }

std::string error(const std::string& why) { return "error: " + why; }

// A whole number in decimal or 0x hexadecimal, negative allowed.
bool number(const std::string& text, long* value)
{
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x10" is 16, and a leading zero means octal, so
    // "010" is 8. The empty check below is needed because strtol reads empty text as 0 with end on
    // the terminator.
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || errno == ERANGE || !end || *end != '\0')
        return false;
    *value = v;
    return true;
}

KVTCtrlCamera* controller(PanelHostTool& tool)
{
    // The cast gives null both when no panel has this id and when the one found is of another
    // type, so callers have one case to test.
    return dynamic_cast<KVTCtrlCamera*>(tool.Host().FindPanel(PANEL_ID_CAMERA));
}

// Runs a command on the controller; an error without one.
template <typename Run>
std::string withController(PanelHostTool& tool, Run run)
{
    // run is called before this returns, which is why the lambdas below may capture their caller's
    // locals by reference.
    KVTCtrlCamera* camera = controller(tool);
    return camera ? run(*camera) : error("no camera-operation controller");
}

// The value of one family (args: NAME), or a write of it (NAME VALUE).
std::string propOf(const PropertyFamily& family, KVTBase& panel, const std::vector<std::string>& args)
{
    if (args.size() == 1) {
        // The key is added only when the family has one for the present value, so a reply is
        // either "5" or "5 KEY".
        const std::string key = family.key(panel);
        return std::to_string(family.get(panel)) + (key.empty() ? "" : " " + key);
    }
    long value = 0;
    if (!number(args[1], &value))
        return error("bad value: " + args[1]);
    // A family without a setter is read-only. The value is parsed first, so a malformed one is
    // reported as such even here.
    if (!family.set)
        return error(args[0] + " is not written");
    family.set(panel, value);
    return ok();
}

// The panel a command's first argument names, by its name in the host or its control id; 0 for none.
std::uint32_t namedPanel(PanelHostTool& tool, const std::string& text)
{
    // The id is compared as text, so it must be written just as to_string prints it: "7" matches,
    // "07" does not. 0 serves as "none" for the callers.
    for (const PanelHost::PanelInfo& panel : tool.Host().Panels())
        if (text == panel.name || text == std::to_string(panel.controlId))
            return panel.controlId;
    return 0;
}

// The family that [PANEL] NAME names and its panel, with the arguments from NAME on; an error without either.
// Without a panel named first, at most plainMost arguments are taken.
template <typename Run>
std::string withFamily(PanelHostTool& tool, const std::vector<std::string>& args, std::size_t plainMost, Run run)
{
    // A first word counts as a panel only if another follows it. With plainMost 2, "NAME 5" is a
    // plain write unless NAME is also a panel's name, while three words whose first is no panel
    // are an error, as there is no reading left for them.
    const std::uint32_t panelId = args.size() >= 2 ? namedPanel(tool, args[0]) : 0;
    if (panelId == 0 && args.size() > plainMost)
        return error("no panel " + args[0]);
    const std::vector<std::string> rest(args.begin() + (panelId ? 1 : 0), args.end());
    const PropertyFamily* family = FindPropertyFamily(rest[0], panelId);
    if (!family)
        return error("no property family " + rest[0]);
    // The panel comes from the family and not from panelId, which is 0 when the command named no
    // panel.
    KVTBase* panel = tool.Host().FindPanel(family->panelId);
    if (!panel)
        return error("no panel " + std::to_string(family->panelId));
    return run(*family, *panel, rest);
}

// prop NAME [VALUE] or prop PANEL NAME [VALUE].
std::string prop(PanelHostTool& tool, const std::vector<std::string>& args)
{
    return withFamily(tool, args, 2,
                      [](const PropertyFamily& family, KVTBase& panel, const std::vector<std::string>& rest) {
                          return propOf(family, panel, rest);
                      });
}

std::string props(PanelHostTool& tool, const std::vector<std::string>& args)
{
    return withFamily(tool, args, 1, [](const PropertyFamily& family, KVTBase& panel, const std::vector<std::string>&) {
        const std::vector<long> values = family.values(panel);
        const std::vector<std::string> keys = family.keys(panel);
        std::string text;
        // The list of keys may be shorter than the list of values or have empty entries; such
        // values are printed bare, as in "1:KEY 2".
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!text.empty())
                text += ' ';
            text += std::to_string(values[i]);
            if (i < keys.size() && !keys[i].empty())
                text += ":" + keys[i];
        }
        return text.empty() ? std::string("none") : text;
    });
}

std::string shoot(PanelHostTool& tool, const std::vector<std::string>&)
{
    return withController(tool, [&tool](KVTCtrlCamera& c) {
        // With a shooting panel present the shot is handed to the sequence code, whose reply is
        // passed on. Without one it is a direct bulb shot, where any result but 0 is a failure and
        // is quoted in the reply.
        if (c.GetShootingPanel())
            return ShootSequence(tool, c);
        const long result = c.BulbShoot();
        return result == 0 ? ok() : error("the shot failed (" + std::to_string(result) + ")");
    });
}

std::string stop(PanelHostTool& tool, const std::vector<std::string>&)
{
    return withController(tool, [](KVTCtrlCamera& c) {
        // A running sequence is asked to stop; otherwise an open exposure is closed.
        const long result = c.StopShoot(c.IsShootingPanelActive());
        return result == 0 ? ok() : error("the close failed (" + std::to_string(result) + ")");
    });
}

std::string cancel(PanelHostTool& tool, const std::vector<std::string>&)
{
    return withController(tool, [](KVTCtrlCamera& c) {
        c.CancelShoot();
        return ok();
    });
}

std::string lock(PanelHostTool& tool, const std::vector<std::string>& args)
{
    // Each row pairs a lock's toggle with its query as member pointers, so one loop serves the
    // three of them and another lock needs only another row.
    struct Lock {
        const char* name;
        void (KVTCtrlCamera::*toggle)();
        bool (KVTCtrlCamera::*locked)();
    };
    static const Lock locks[] = {{"af", &KVTCtrlCamera::ToggleAFLock, &KVTCtrlCamera::IsAFLocked},
                                 {"ae", &KVTCtrlCamera::ToggleAELock, &KVTCtrlCamera::IsAELocked},
                                 {"third", &KVTCtrlCamera::ToggleThirdLock, &KVTCtrlCamera::IsThirdLocked}};
    for (const Lock& l : locks) {
        if (args[0] != l.name)
            continue;
        return withController(tool, [&l](KVTCtrlCamera& c) {
            (c.*l.toggle)();
            // Queried after the toggle, so the reply is the state the controller reports and not
            // an assumed flip.
            return std::string((c.*l.locked)() ? "on" : "off");
        });
    }
    return error("lock af, ae or third");
}

std::string focusNow(PanelHostTool& tool, const std::vector<std::string>&)
{
    return withController(tool, [](KVTCtrlCamera& c) {
        c.FocusNow();
        return ok();
    });
}

std::string focusStep(PanelHostTool& tool, const std::vector<std::string>& args)
{
    long step = 0;
    // The sign gives the direction and the size is 1 to 3; 0 would be no step and is refused.
    if (!number(args[0], &step) || step == 0 || std::labs(step) > 3)
        return error("focus-step -3 to 3, not 0");
    return withController(tool, [step](KVTCtrlCamera& c) {
        c.StepFocus(static_cast<int>(step));
        return ok();
    });
}

std::string preset(PanelHostTool& tool, const std::vector<std::string>& args)
{
    long slot = 0;
    if ((args[0] != "save" && args[0] != "recall") || !number(args[1], &slot) || slot < 1 ||
        slot > KVTCtrlCamera::kFocusPresetCount)
        return error("preset save or recall, slot 1 to 3");
    const bool save = args[0] == "save";
    // Recall has no result to report, so it answers ok once called. Save tells whether a preset
    // was taken, and false becomes the error.
    return withController(tool, [save, slot](KVTCtrlCamera& c) {
        if (!save) {
            c.RecallFocusPreset(static_cast<int>(slot));
            return ok();
        }
        return c.SaveFocusPreset(static_cast<int>(slot)) ? ok() : error("no preset taken with this lens");
    });
}

std::string lensZoom(PanelHostTool& tool, const std::vector<std::string>& args)
{
    const std::string& what = args[0];
    if (what != "in" && what != "out" && what != "stop")
        return error("lens-zoom in, out or stop");
    return withController(tool, [&what](KVTCtrlCamera& c) {
        if (what == "stop") {
            // A running drive loop stops the zoom itself; otherwise it is stopped here.
            if (c.RequestLensZoomStop())
                c.StopLensZoom();
        } else {
            // The flag is 1 for in and 0 for out; other words were refused above.
            c.StartLensZoom(what == "in" ? 1 : 0);
        }
        return ok();
    });
}

std::string lensSpeed(PanelHostTool& tool, const std::vector<std::string>& args)
{
    char* end = nullptr;
    const double t = std::strtod(args[0].c_str(), &end);
    // isfinite is needed beside the range test because NaN compares false with both limits and
    // would pass. 0 and 1 themselves are allowed.
    if (args[0].empty() || !end || *end != '\0' || !std::isfinite(t) || t < 0 || t > 1)
        return error("lens-speed 0 to 1");
    return withController(tool, [t](KVTCtrlCamera& c) {
        // The drive loop is started only when the controller asks for it by returning true. The
        // reply is the speed the controller now holds, which need not equal the slider position T.
        if (c.SetLensZoomSpeedFromSlider(t))
            c.StartLensZoomDrive();
        return std::to_string(c.GetLensZoomSpeed());
    });
}

}  // namespace

const std::vector<HostCommand>& ControllerHostCommands()
{
    // The numbers are the least and most arguments of each command. Handlers index args on the
    // strength of them, so a lower minimum here needs a size check there.
    static const std::vector<HostCommand> commands = {
        {"prop", "[PANEL] NAME [VALUE]", 1, 3, &prop},
        {"props", "[PANEL] NAME", 1, 2, &props},
        {"shoot", "", 0, 0, &shoot},
        {"stop", "", 0, 0, &stop},
        {"cancel", "", 0, 0, &cancel},
        {"lock", "af|ae|third", 1, 1, &lock},
        {"focus-now", "", 0, 0, &focusNow},
        {"focus-step", "N", 1, 1, &focusStep},
        {"preset", "save|recall N", 2, 2, &preset},
        {"lens-zoom", "in|out|stop", 1, 1, &lensZoom},
        {"lens-speed", "T", 1, 1, &lensSpeed},
    };
    return commands;
}
