#include "FocusCommands.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>

#include "CameraPicture.h"
#include "CommandArguments.h"
#include "PanelHostTool.h"
#include "notify/NotifyCodes.h"
#include "panels/focus/KVTCtrlAFArea.h"
#include "panels/focus/KVTCtrlFocusSetting.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveview.h"

namespace {

constexpr std::int64_t kNoPoint = std::numeric_limits<std::int64_t>::min();
constexpr long kLargestView = 100000;
// A focus-size scale of 1000 per mille spans the picture's width.
enum PickKind { kPickOnly = 0, kPickFocus = 1, kPickShoot = 2 };

KVTCtrlFocusSetting* FocusPanel(PanelHostTool& tool)
{
    return dynamic_cast<KVTCtrlFocusSetting*>(tool.Host().FindPanel(PANEL_ID_FOCUS_SETTING));
}

KVTCtrlAFArea* AFAreaPanel(PanelHostTool& tool)
{
    return dynamic_cast<KVTCtrlAFArea*>(tool.Host().FindPanel(PANEL_ID_AF_AREA));
}

std::string AreaText(const FocusAreaRecord& area)
{
    return std::to_string(area.value[0]) + " " + std::to_string(area.value[1]) + " " + std::to_string(area.value[2]);
}

// The picture's rectangle in the view as the hub's grid area and the AF-area panel's cells, and the frame scales
// from its width.
bool PlaceGrid(PanelHostTool& tool, KVTCtrlLiveview& hub, double* viewHeight)
{
    GiveHubTheFocusGrid(tool, hub);
    KVTCtrlAFArea* afArea = AFAreaPanel(tool);
    double viewWidth = 0;
    hub.GetDisplaySize(&viewWidth, viewHeight);
    float x = 0, y = 0, w = 0, h = 0;
    if (viewWidth <= 0 || *viewHeight <= 0 ||
        !hub.GetImageDisplayRect(&x, &y, &w, &h, static_cast<float>(viewWidth), static_cast<float>(*viewHeight)))
        return false;
    hub.SetGridArea(x, y, w, h);
    hub.SetFocusFrameUnit(static_cast<long>(w));
    if (afArea) {
        afArea->SetFrameScale(w);
        const int columns = hub.GetFocusGridColumns(), rows = hub.GetFocusGridRows();
        afArea->BuildFocusCells(columns, rows, columns, rows, x, y, w, h);
    }
    return true;
}

// The grid placed once the camera's picture is known; empty, or why it cannot be.
std::string PlaceFocusGrid(PanelHostTool& tool, KVTCtrlLiveview& hub, double* viewHeight)
{
    if (!WaitForCameraPicture(hub))
        return "the camera's picture size is not known";
    if (!PlaceGrid(tool, hub, viewHeight))
        return "no view size or picture geometry";
    return {};
}

}  // namespace

void GiveHubTheCamerasAspect(PanelHostTool& tool, KVTCtrlLiveview& hub)
{
    // The picture aspect the hub asks the camera's geometry for is the host's choice: the camera's own, which the
    // AF-area panel knows from the image size. A panel that has not yet read the image size is handed the session's
    // code for changed settings, on which it reads its values from what the session has read.
    if (KVTCtrlAFArea* afArea = AFAreaPanel(tool)) {
        float aspectX = 0, aspectY = 0;
        afArea->GetAspectRatio(&aspectX, &aspectY);
        if (aspectX <= 0 || aspectY <= 0) {
            afArea->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
            afArea->GetAspectRatio(&aspectX, &aspectY);
        }
        if (aspectX > 0 && aspectY > 0)
            hub.SetAspect(aspectX, aspectY);
    }
}

void GiveHubTheFocusGrid(PanelHostTool& tool, KVTCtrlLiveview& hub)
{
    GiveHubTheCamerasAspect(tool, hub);
    // Without a grid of the host's choosing, the camera's AF-point grid.
    if (hub.GetFocusGridColumns() < 1 || hub.GetFocusGridRows() < 1) {
        int pointsX = 0, pointsY = 0;
        hub.GetAFAreaPoint(&pointsX, &pointsY);
        if (pointsX > 0 && pointsY > 0) {
            hub.SetFocusGridColumns(pointsX);
            hub.SetFocusGridRows(pointsY);
        }
    }
}

std::string ViewFocusPoint(PanelHostTool& tool, long x, long y, FocusAreaRecord* area)
{
    KVTCtrlLiveview* hub = tool.Hub();
    if (!hub)
        return "no live-view panel";
    double viewHeight = 0;
    if (const std::string why = PlaceFocusGrid(tool, *hub, &viewHeight); !why.empty())
        return why;
    // The hub's view coordinates grow upward from the bottom left.
    *area = FocusAreaRecord{{kNoPoint, kNoPoint, 0}};
    const float hubY = static_cast<float>(viewHeight - static_cast<double>(y));
    if (!hub->LocateFocusPoint(area, false, false, false, hubY, static_cast<float>(x)))
        return "no focus point there";
    return {};
}

namespace {

std::string Pick(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlLiveview* hub = tool.Hub();
    if (!hub || !FocusPanel(tool))
        return CommandError("no live-view or focus panel");
    long x = 0, y = 0;
    if (!WholeNumber(args[0], 0, kLargestView, &x) || !WholeNumber(args[1], 0, kLargestView, &y))
        return CommandError("pick X Y [focus|shoot], view coordinates from the top left");
    PickKind kind = kPickOnly;
    if (args.size() == 3) {
        if (args[2] == "focus")
            kind = kPickFocus;
        else if (args[2] == "shoot")
            kind = kPickShoot;
        else
            return CommandError("pick X Y [focus|shoot]");
    }
    FocusAreaRecord area{};
    if (const std::string refused = ViewFocusPoint(tool, x, y, &area); !refused.empty())
        return CommandError(refused);
    if (!hub->BeginFocusPick(kind, static_cast<long>(area.value[2])))
        return CommandError("the camera did not leave its zoom for the pick");
    bool done = false;
    switch (kind) {
    case kPickOnly: done = hub->WriteFocusArea(&area); break;
    case kPickFocus: done = hub->FocusAtArea(&area); break;
    case kPickShoot: done = hub->ShootAtArea(&area); break;
    }
    if (done)
        return AreaText(area);
    // Who said no: the hub, whose focus-point grid (from the model's tables) does not hold the point and which
    // then sends nothing, or the camera.
    if (!hub->IsFocusPointInGrid(&area, false))
        return CommandError("the point " + AreaText(area) +
                            " lies outside the focus-point grid the camera's model gives");
    const char* refusal = kind == kPickFocus   ? "the camera did not focus at the point "
                          : kind == kPickShoot ? "the camera did not release at the point "
                                               : "the camera refused the point ";
    return CommandError(refusal + AreaText(area));
}

std::string MoveFocus(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlLiveview* hub = tool.Hub();
    if (!hub)
        return CommandError("no live-view panel");
    const char* const directions[] = {"up", "down", "left", "right"};
    for (int d = 0; d < 4; ++d) {
        if (args[0] != directions[d])
            continue;
        // The cells the moved point is looked up in.
        double viewHeight = 0;
        if (const std::string why = PlaceFocusGrid(tool, *hub, &viewHeight); !why.empty())
            return CommandError(why);
        const long r = hub->MoveFocusAreaByKey(d);
        return r == 1 ? "ok" : CommandError(r == -1 ? "no focus cell there" : "the camera refused the move");
    }
    return CommandError("move-focus left|right|up|down");
}

std::string FocusAreaMode(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlFocusSetting* focus = FocusPanel(tool);
    KVTCtrlAFArea* afArea = AFAreaPanel(tool);
    if (!focus || !afArea)
        return CommandError("no focus panels");
    if (args[0] == "on")
        focus->StartFocusAreaMode();
    else if (args[0] == "off")
        afArea->EndFocusAreaMode();
    else
        return CommandError("focus-area-mode on|off");
    KVTCtrlLiveview* hub = tool.Hub();
    return hub && hub->IsFocusAreaMode() ? "on" : "off";
}

std::string FocusArea(PanelHostTool& tool, const std::vector<std::string>&)
{
    KVTCtrlFocusSetting* focus = FocusPanel(tool);
    if (!focus)
        return CommandError("no focus-setting panel");
    return AreaText(focus->GetFocusArea());
}

// A code in decimal or 0x hexadecimal, or one of the listed keys, whole or the part after its last '_'.
bool SettingCode(const std::string& text, const std::vector<long>& values, const std::vector<std::string>& keys,
                 long* code)
{
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 0);
    if (!text.empty() && errno == 0 && end && *end == '\0') {
        *code = number;
        return true;
    }
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        const std::string& key = keys[i];
        const std::size_t cut = key.rfind('_');
        if (text == key || (cut != std::string::npos && text == key.substr(cut + 1))) {
            *code = values[i];
            return true;
        }
    }
    return false;
}

// One of the focus-setting panel's setters: without an argument the value shown and its key, with one a write.
struct FocusSettingFamily {
    std::function<long(KVTCtrlFocusSetting&)> get;
    std::function<std::string(KVTCtrlFocusSetting&)> key;
    std::function<std::vector<long>(KVTCtrlFocusSetting&)> values;
    std::function<std::vector<std::string>(KVTCtrlFocusSetting&)> keys;
    std::function<void(KVTCtrlFocusSetting&, long)> set;
};

std::string RunFocusSetting(PanelHostTool& tool, const std::vector<std::string>& args, const FocusSettingFamily& f)
{
    KVTCtrlFocusSetting* focus = FocusPanel(tool);
    if (!focus)
        return CommandError("no focus-setting panel");
    if (args.empty()) {
        const std::string key = f.key(*focus);
        return std::to_string(f.get(*focus)) + (key.empty() ? "" : " " + key);
    }
    long code = 0;
    if (!SettingCode(args[0], f.values(*focus), f.keys(*focus), &code))
        return CommandError("no such value: " + args[0]);
    f.set(*focus, code);
    return "ok";
}

std::string FocusModeCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    using P = KVTCtrlFocusSetting;
    return RunFocusSetting(
        tool, args,
        {&P::GetFocusMode, &P::GetFocusModeName, &P::GetFocusModeValues, &P::GetFocusModeNames, &P::SetFocusMode});
}

std::string AFModeCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    using P = KVTCtrlFocusSetting;
    return RunFocusSetting(tool, args,
                           {&P::GetAFMode, &P::GetAFModeName, &P::GetAFModeValues, &P::GetAFModeNames, &P::SetAFMode});
}

std::string PointsCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    using P = KVTCtrlFocusSetting;
    return RunFocusSetting(tool, args,
                           {&P::GetNumberFocusPoint, &P::GetNumberFocusPointName, &P::GetNumberFocusPointValues,
                            &P::GetNumberFocusPointNames, &P::SetNumberFocusPoint});
}

// focus-size N writes that size; + and - step to the next larger or smaller candidate of the AF mode shown.
std::string FocusSizeCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlFocusSetting* focus = FocusPanel(tool);
    if (!focus)
        return CommandError("no focus-setting panel");
    long size = 0;
    if (args[0] == "+" || args[0] == "-") {
        const long afMode = focus->GetAFMode();
        const long current = focus->GetFocusAreaSize();
        if (afMode == -1 || current == -1)
            return CommandError("the AF mode or focus size is not known");
        if (focus->StepFocusSize(afMode, current, args[0] == "+", &size) != 0)
            return CommandError("no focus size beyond " + std::to_string(current));
    } else if (!WholeNumber(args[0], 1, kLargestView, &size)) {
        return CommandError("focus-size N|+|-");
    }
    focus->SetFocusAreaSize(size);
    const FocusAreaRecord area = focus->GetFocusArea();
    return area.value[2] == size ? AreaText(area)
                                 : CommandError("the camera refused focus size " + std::to_string(size));
}

}  // namespace

const std::vector<HostCommand>& FocusCommandRows()
{
    static const std::vector<HostCommand> rows = {
        {"pick", "X Y [focus|shoot]", 2, 3, &Pick},
        {"move-focus", "left|right|up|down", 1, 1, &MoveFocus},
        {"focus-area-mode", "on|off", 1, 1, &FocusAreaMode},
        {"focus-area", "", 0, 0, &FocusArea},
        {"focus-mode", "[M]", 0, 1, &FocusModeCommand},
        {"af-mode", "[M]", 0, 1, &AFModeCommand},
        {"points", "[N]", 0, 1, &PointsCommand},
        {"focus-size", "N|+|-", 1, 1, &FocusSizeCommand},
    };
    return rows;
}
