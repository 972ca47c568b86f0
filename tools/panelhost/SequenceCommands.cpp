/*
 * Turns typed sequence commands into calls on the bracketing panel and its time-lapse member, and
 * each outcome into one reply string. The on and off switches check their words first, then that
 * nothing is running and, for on, that the camera can run a sequence; only then do they touch the
 * panel. The panel keeps the settings between commands, so a run is prepared by several of them
 * and started by ShootSequence through the controller. Picking a focus position also needs the
 * live-view hub, with the picking state held in the panel.
 */
#include "SequenceCommands.h"

#include "CommandArguments.h"
#include "FocusCommands.h"
#include "PanelHostTool.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/sequences/KVTCtrlSequentialShooting.h"
#include "session/CKVCamera.h"

namespace {

// Bounds only the parsing of a coordinate; ViewFocusPoint can still refuse a point within it.
constexpr long kLargestView = 100000;
// Neither is 0, which PickFocus uses for a word that is neither start nor end.
constexpr int kPickStart = 1, kPickEnd = 2;
constexpr int kPickForBracketing = 3;

// Null both when the host has no panel of that id and when the panel found is of another class.
KVTCtrlSequentialShooting* Bracketing(PanelHostTool& tool)
{
    return dynamic_cast<KVTCtrlSequentialShooting*>(tool.Host().FindPanel(PANEL_ID_SEQUENTIAL_SHOOTING));
}

// Run is called before this returns, so the handlers' lambdas may capture their locals by
// reference. It must return a std::string, as CommandError does.
template <typename Run>
std::string WithBracketing(PanelHostTool& tool, Run run)
{
    KVTCtrlSequentialShooting* panel = Bracketing(tool);
    return panel ? run(*panel) : CommandError("no bracketing panel");
}

// Matches the exact lower-case words; on any other text *on keeps its old value.
bool OnOff(const std::string& text, bool* on)
{
    if (text != "on" && text != "off")
        return false;
    *on = text == "on";
    return true;
}

// A bracketing run or a time-lapse series started and not yet ended.
bool SequenceActive(KVTCtrlSequentialShooting& panel)
{
    // Bracketing and the time-lapse keep their running state apart, so both are asked, whichever
    // is switched on.
    return panel.IsSequenceActive() || panel.Timelapse().IsSeriesActive();
}

constexpr const char* kSequenceRunning = "a sequence is running: stop it first";

// Why the sequence named cannot run on this camera now, or nothing. The time-lapse panel is a member of the
// bracketing panel, whose check holds for all three sequences.
std::string Unavailable(PanelHostTool& tool, KVTCtrlSequentialShooting& panel, const std::string& what)
{
    CKVCamera* camera = tool.Session();
    if (!camera || !camera->IsCameraConnect())
        return "no camera";
    // Zeroed first, so that a device record left unfilled has an empty model name, which the test
    // below reads as no camera.
    RSDK_DeviceInformation device{};
    camera->GetDeviceInfo(&device);
    const long priority = camera->GetAppCameraPriorityMode(1, 1);
    // This check alone decides; the tests after it only choose which reason to give.
    if (panel.CheckAvailable(priority, &device))
        return {};
    if (device.strModelName[0] == '\0')
        return "no camera";
    if (camera->IsCommonModel())
        return what + " needs the camera's model profile, and this camera (" + device.strModelName + ") has none";
    return what + " needs PC priority on this camera: priority 2";
}

// The sequence the shoot command starts: bracketing wins over the time-lapse.
std::string SequenceName(const KVTCtrlSequentialShooting& panel)
{
    // With both brackets on, exposure is named. The time-lapse is the fallback, also when nothing
    // is switched on.
    if (panel.IsExposureBKTOn())
        return "exposure bracketing";
    if (panel.IsFocusBKTOn())
        return "focus bracketing";
    return "the time-lapse";
}

std::string Timelapse(PanelHostTool& tool, const std::vector<std::string>& args)
{
    return WithBracketing(tool, [&tool, &args](KVTCtrlSequentialShooting& panel) {
        // One word is the switch, four words are the settings. Two or three words pass the command
        // row's limits and are refused further down.
        if (args.size() == 1) {
            bool on = false;
            if (!OnOff(args[0], &on))
                return CommandError("timelapse on|off or timelapse H M S COUNT");
            if (SequenceActive(panel))
                return CommandError(kSequenceRunning);
            // Switching off needs no camera, so the reason stays empty for it.
            if (const std::string why = on ? Unavailable(tool, panel, "the time-lapse") : ""; !why.empty())
                return CommandError(why);
            panel.SetTimeLapseOn(on);
            return std::string("ok");
        }
        long h = 0, m = 0, s = 0, count = 0;
        // -1 lies below the range WholeNumber accepts, so it is matched as text. For "0 0 5 -1"
        // count stays 0 and SetCount is given -1 instead.
        const bool counted = args.size() == 4 && (args[3] == "-1" || WholeNumber(args[3], KVTCtrlTimelapse::kMinCount,
                                                                                 KVTCtrlTimelapse::kMaxCount, &count));
        // The count of words is tested first, so args[1] and args[2] are not read when they may be
        // absent.
        if (!counted || !WholeNumber(args[0], 0, KVTCtrlTimelapse::kMaxHour, &h) ||
            !WholeNumber(args[1], 0, KVTCtrlTimelapse::kMaxMinute, &m) ||
            !WholeNumber(args[2], 0, KVTCtrlTimelapse::kMaxSecond, &s) || !counted)
            return CommandError("timelapse H M S COUNT: hours 0-24, minutes and seconds 0-59, COUNT 1-999 or -1");
        KVTCtrlTimelapse& timelapse = panel.Timelapse();
        timelapse.SetHour(static_cast<int>(h));
        timelapse.SetMinute(static_cast<int>(m));
        timelapse.SetSecond(static_cast<int>(s));
        timelapse.SetCount(args[3] == "-1" ? -1 : static_cast<int>(count));
        // Read back from the panel, so the reply shows what it now holds rather than what was
        // typed.
        return std::to_string(timelapse.GetHour()) + " " + std::to_string(timelapse.GetMinute()) + " " +
               std::to_string(timelapse.GetSecond()) + " " + std::to_string(timelapse.GetCount());
    });
}

std::string Bracket(PanelHostTool& tool, const std::vector<std::string>& args)
{
    return WithBracketing(tool, [&tool, &args](KVTCtrlSequentialShooting& panel) {
        bool on = false;
        const bool exposure = args[0] == "exposure";
        // The row lets 2 to 5 words through; 3 and 4 are refused here, and focus takes exactly 2.
        if ((!exposure && args[0] != "focus") || !OnOff(args[1], &on) || (!exposure && args.size() != 2) ||
            (args.size() != 2 && args.size() != 5))
            return CommandError("bracket exposure on|off [ORDER STEP COUNT] or bracket focus on|off");
        if (SequenceActive(panel))
            return CommandError(kSequenceRunning);
        const std::string why = on ? Unavailable(tool, panel, exposure ? "exposure bracketing" : "focus bracketing")
                                   : "";
        if (!why.empty())
            return CommandError(why);
        if (!exposure) {
            panel.SetFocusBKTOn(on, true);
            // The panel's own state is the reply, so a request for on can be answered with off.
            return std::string(panel.IsFocusBKTOn() ? "on" : "off");
        }
        if (args.size() == 5) {
            // All three values are checked before the first is set, so a refused command leaves
            // the earlier settings whole.
            long order = 0, step = 0, count = 0;
            int lowest = 0, highest = 0;
            if (!WholeNumber(args[2], 0, 2, &order) || !WholeNumber(args[3], 0, 2, &step))
                return CommandError("ORDER and STEP 0-2");
            // The range of COUNT depends on STEP, so STEP has to be parsed before it.
            KVTCtrlSequentialShooting::ExposureBKTCntRange(static_cast<int>(step), &lowest, &highest);
            // Within the range an even count is refused: 4 % 2 is 0, while 5 % 2 is 1 and passes.
            if (!WholeNumber(args[4], lowest, highest, &count) || count % 2 == 0)
                return CommandError("COUNT odd, " + std::to_string(lowest) + "-" + std::to_string(highest));
            panel.SetExposureBKTShootOrder(static_cast<int>(order));
            panel.SetExposureBKTShootStep(static_cast<int>(step));
            panel.SetExposureBKTShootCnt(static_cast<int>(count));
        }
        // Switched last, when any new order, step and count are already in place.
        panel.SetExposureBKTOn(on);
        return std::string("ok");
    });
}

std::string PickFocus(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlLiveview* hub = tool.Hub();
    KVTCtrlSequentialShooting* panel = Bracketing(tool);
    if (!hub || !panel)
        return CommandError("no live-view or bracketing panel");
    long x = 0, y = 0;
    // An unknown word gives 0 and falls into the same usage error as a bad coordinate.
    const int which = args[0] == "start" ? kPickStart : args[0] == "end" ? kPickEnd : 0;
    if (!which || !WholeNumber(args[1], 0, kLargestView, &x) || !WholeNumber(args[2], 0, kLargestView, &y))
        return CommandError("pick-focus start|end X Y, view coordinates from the top left");
    if (!panel->IsFocusBKTOn())
        return CommandError("focus bracketing is off");
    GiveHubTheCamerasAspect(tool, *hub);
    // The panel may decline to enter picking, so its state is asked for right after.
    panel->SetFocusPosPicking(which, true);
    if (!panel->IsFocusPosPicking())
        return CommandError("live view did not start for the pick");
    FocusAreaRecord area{};
    if (const std::string refused = ViewFocusPoint(tool, x, y, &area); !refused.empty()) {
        // Once picking is on, each failure has to switch it off again, or the panel would be left
        // waiting for a pick.
        panel->SetFocusPosPicking(which, false);
        return CommandError(refused);
    }
    hub->BeginFocusPick(kPickForBracketing, static_cast<long>(area.value[2]));
    // Success takes both a 0 from the hub and a panel that has left picking by itself; a panel
    // still picking counts as a failure even after a 0.
    if (hub->PickFocusBracketPosition(&area) != 0 || panel->IsFocusPosPicking()) {
        panel->SetFocusPosPicking(which, false);
        return CommandError("the camera did not focus there");
    }
    // Five numbers in a fixed order: start, end, corrected start, corrected end, shot count.
    return std::to_string(panel->GetFocusBKTStart()) + " " + std::to_string(panel->GetFocusBKTEnd()) + " " +
           std::to_string(panel->GetFocusCorrectedStart()) + " " + std::to_string(panel->GetFocusCorrectedEnd()) + " " +
           std::to_string(panel->GetFocusBKTShotCount());
}

std::string FocusCount(PanelHostTool& tool, const std::vector<std::string>& args)
{
    return WithBracketing(tool, [&args](KVTCtrlSequentialShooting& panel) {
        long n = 0;
        if (!WholeNumber(args[0], 1, KVTCtrlSequentialShooting::kMaxFocusShots, &n))
            return CommandError("focus-count N from 1");
        // Replies with the count the panel returns, which need not be N.
        return std::to_string(panel.SetFocusBKTShotCount(static_cast<int>(n)));
    });
}

std::string Sequence(PanelHostTool& tool, const std::vector<std::string>&)
{
    return WithBracketing(tool, [&tool](KVTCtrlSequentialShooting& panel) {
        const CIntervalEventControl& engine = panel.Timelapse().Engine();
        // Either bracket makes the panel the source of the running, taken and planned values;
        // otherwise they come from the time-lapse. With exposure and the time-lapse both on, the
        // kind is exposure and the numbers are the panel's.
        const bool bracketing = panel.IsExposureBKTOn() || panel.IsFocusBKTOn();
        std::string kind = "none";
        if (panel.IsExposureBKTOn() && panel.IsFocusBKTOn())
            kind = "exposure+focus";
        else if (panel.IsExposureBKTOn())
            kind = "exposure";
        else if (panel.IsFocusBKTOn())
            kind = "focus";
        else if (panel.IsTimeLapseOn())
            kind = "timelapse";
        const bool running = bracketing ? panel.IsSequenceActive() : panel.Timelapse().IsSeriesActive();
        const long taken = bracketing ? panel.GetShotsTaken() : engine.GetShotCount();
        const long planned = bracketing ? panel.GetShotsPlanned() : engine.GetShotLimit();
        // The remaining seconds come from the time-lapse engine for every kind, bracketing
        // included.
        return "kind " + kind + " running " + (running ? "1" : "0") + " taken " + std::to_string(taken) + " planned " +
               std::to_string(planned) + " remaining " + std::to_string(engine.GetRemainSeconds()) + " end " +
               std::to_string(tool.LastIntervalEnd());
    });
}

}  // namespace

// Every reason to refuse is tested before the controller is touched, so a refusal starts nothing.
std::string ShootSequence(PanelHostTool& tool, KVTCtrlCamera& controller)
{
    return WithBracketing(tool, [&tool, &controller](KVTCtrlSequentialShooting& panel) {
        const std::string what = SequenceName(panel);
        if (const std::string why = Unavailable(tool, panel, what); !why.empty())
            return CommandError(why);
        if (SequenceActive(panel))
            return CommandError(kSequenceRunning);
        if (controller.IsBulbMode())
            return CommandError(what + " does not run with the camera in bulb");
        if (controller.IsAFLocked() || controller.IsAELocked())
            return CommandError(what + " does not start while the AF or AE lock is on");
        // Without an active shooting panel nothing is called and -1 stands as the result.
        const long result = controller.IsShootingPanelActive() ? controller.BulbShoot() : -1;
        // A 0 alone is not enough: a sequence must also be active, so the reply can read "did not
        // start (0)".
        if (result != 0 || !SequenceActive(panel))
            return CommandError(what + " did not start (" + std::to_string(result) + ")");
        return std::string("ok");
    });
}

// The two numbers in a row are the fewest and the most arguments. The handlers index args on the
// strength of the fewest: Bracket reads args[0] and args[1] without a test, so its row may not go
// below 2.
const std::vector<HostCommand>& SequenceCommandRows()
{
    static const std::vector<HostCommand> commands = {
        {"timelapse", "H M S COUNT | on|off", 1, 4, &Timelapse},
        {"bracket", "exposure on|off [ORDER STEP COUNT] | focus on|off", 2, 5, &Bracket},
        {"pick-focus", "start|end X Y", 3, 3, &PickFocus},
        {"focus-count", "N", 1, 1, &FocusCount},
        {"sequence", "", 0, 0, &Sequence},
    };
    return commands;
}
