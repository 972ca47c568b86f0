/*
 * Turns text commands about live view into calls on the tool's panels, its hub and its camera
 * session, and gives back one string: the result, or a CommandError text. Panels are looked up
 * afresh for a command, which stops with an error when one it cannot do without is null. After a
 * change of zoom, zoom position or rotation the outcome is read back from the panel or hub. Moving
 * the zoom position, and zooming while live view runs, first wait for the camera's picture; the
 * geometry command answers only once the hub has a view size.
 */
#include "LiveViewCommands.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CameraPicture.h"
#include "CommandArguments.h"
#include "FocusCommands.h"
#include "NewFile.h"
#include "PanelHostTool.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "session/CKVCamera.h"

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// The text is cut at 511 characters plus the terminator, so a longer reply would lose its end. The
// attribute on the declaration lets the compiler check the arguments against the pattern.
std::string format(const char* pattern, ...)
{
    char text[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Up to this size a whole number converts to float exactly (float holds every integer up to
// 16777216), which GeometryCommand relies on when it narrows the view size.
constexpr long kLargestView = 100000;
constexpr long kLargestZoom = 10000;

}  // namespace

std::string LiveViewCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlLiveViewSwitchAndZoom* panel = tool.SwitchPanel();
    if (!panel)
        return CommandError("no live-view panel");
    if (args[0] != "on" && args[0] != "off")
        return CommandError("liveview on or off");
    // Both calls return 0 for success; another code goes into the error text unchanged.
    const long r = args[0] == "on" ? panel->StartLiveView() : panel->StopLiveView();
    return r == 0 ? "ok" : CommandError("live view " + args[0] + " failed: " + std::to_string(r));
}

std::string ZoomCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlLiveViewSwitchAndZoom* panel = tool.SwitchPanel();
    long zoom = 0;
    if (!panel)
        return CommandError("no live-view panel");
    // The upper bound also keeps the later cast from long to int from losing anything.
    if (!WholeNumber(args[0], 100, kLargestZoom, &zoom))
        return CommandError("zoom PERCENT from 100");
    // A zoom of running live view is worked out from the picture's image size.
    KVTCtrlLiveview* hub = tool.Hub();
    const bool running = hub && hub->IsLiveViewRunning();
    if (running && !WaitForCameraPicture(*hub))
        return CommandError("the camera's picture size is not known: the zoom stays " +
                            std::to_string(panel->GetZoom()));
    panel->SetZoom(static_cast<int>(zoom));
    // Success is judged by reading the zoom back: if 200 was asked for and the panel still says
    // 100, the reply is an error that names 100.
    if (panel->GetZoom() != zoom)
        return CommandError("the camera did not take zoom " + args[0] + ": the zoom stays " +
                            std::to_string(panel->GetZoom()));
    if (running && tool.Session())
        WaitForSessionToReadZoom(*tool.Session());
    return std::to_string(zoom);
}

std::string ZoomPositionCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlLiveview* hub = tool.Hub();
    long x = 0, y = 0;
    if (!hub)
        return CommandError("no live-view panel");
    // Negative positions pass this check. The int limits matter where long is wider than int.
    if (!WholeNumber(args[0], INT_MIN, INT_MAX, &x) || !WholeNumber(args[1], INT_MIN, INT_MAX, &y))
        return CommandError("zoom-pos X Y");
    // The position ranges over the zoomed area of the picture, in the focus-point grid's units.
    if (!WaitForCameraPicture(*hub))
        return CommandError("the camera's picture size is not known");
    // The grid has to reach the hub before the range is read, because the range is counted in its
    // units.
    GiveHubTheFocusGrid(tool, *hub);
    int width = 0, height = 0;
    hub->GetZoomRange(&width, &height);
    // Refused only when neither direction has room: a range of 0 by 40 still goes on to the move.
    if (width <= 0 && height <= 0)
        return CommandError("no zoomed area to move at zoom " + std::to_string(hub->GetZoom()));
    if (hub->MoveZoomPosition(x, y, true, true) != 0)
        return CommandError("the camera refused the position");
    // Reports the position the hub now holds, which need not be the one asked for.
    return std::to_string(hub->GetZoomPosX()) + " " + std::to_string(hub->GetZoomPosY());
}

std::string RotateCommand(PanelHostTool& tool, const std::vector<std::string>&)
{
    KVTCtrlLiveViewSwitchAndZoom* panel = tool.SwitchPanel();
    KVTCtrlLiveview* hub = tool.Hub();
    if (!panel || !hub)
        return CommandError("no live-view panel");
    // The panel turns the picture but the angle is read from the hub, so both must exist.
    panel->Rotate();
    return std::to_string(hub->GetDisplayRotation());
}

std::string ViewSizeCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlLiveview* hub = tool.Hub();
    long width = 0, height = 0;
    if (!hub)
        return CommandError("no live-view panel");
    if (!WholeNumber(args[0], 1, kLargestView, &width) || !WholeNumber(args[1], 1, kLargestView, &height))
        return CommandError("view-size W H, each from 1");
    hub->SetDisplaySize(static_cast<double>(width), static_cast<double>(height));
    // The navigator is optional: without it the hub alone takes the size and the command still
    // succeeds.
    if (KVTCtrlLiveviewNav* nav = tool.Navigator())
        nav->SetViewSize(static_cast<double>(width), static_cast<double>(height));
    return "ok";
}

std::string GeometryCommand(PanelHostTool& tool, const std::vector<std::string>&)
{
    KVTCtrlLiveview* hub = tool.Hub();
    CKVCamera* session = tool.Session();
    if (!hub || !session)
        return CommandError("no live-view panel");
    double viewWidth = 0, viewHeight = 0;
    hub->GetDisplaySize(&viewWidth, &viewHeight);
    if (viewWidth <= 0 || viewHeight <= 0)
        return CommandError("no view size");
    float x = 0, y = 0, w = 0, h = 0;
    if (!hub->GetImageDisplayRect(&x, &y, &w, &h, static_cast<float>(viewWidth), static_cast<float>(viewHeight)))
        return CommandError("the picture's geometry is unknown");
    // The frame and belts as the hub asks for them: the first model has one live-view size, 0.
    long lvSize = 0;
    if (!session->IsQM1()) {
        DevicePropValueMap props;
        // The map's keys name the properties to ask for, so the entry has to be there before the
        // call fills it.
        props["LiveViewImageSize"].SetEmptyAlloc();
        session->GetDeviceProps(props, true);
        const DevicePropValue& liveViewSize = props["LiveViewImageSize"];
        // A failed read or a value of another kind leaves lvSize at 0, and the geometry is still
        // reported.
        if (liveViewSize.m_lResult == 0 && liveViewSize.Kind() == kPropKindLong)
            lvSize = liveViewSize.GetLong();
    }
    long frameWidth = 0, frameHeight = 0, left = 0, right = 0, top = 0, bottom = 0;
    hub->GetBlackBelts(hub->GetImageSizeCode(), lvSize, &frameWidth, &frameHeight, &left, &right, &top, &bottom);
    double gridWidth = 0, gridHeight = 0;
    hub->GetFocusGridArea(&gridWidth, &gridHeight, viewWidth, viewHeight);
    // The belts are printed left, right, top, bottom. %g keeps six significant digits, so
    // 1234.5678 comes out as 1234.57.
    return format("image %g %g %g %g frame %ld %ld belts %ld %ld %ld %ld grid %d %d %g %g", x, y, w, h, frameWidth,
                  frameHeight, left, right, top, bottom, hub->GetDefaultGridColumns(), hub->GetDefaultGridRows(),
                  gridWidth, gridHeight);
}

std::string FrameStatsCommand(PanelHostTool& tool, const std::vector<std::string>&)
{
    const FrameStats& frames = tool.Frames();
    // The casts match %llu on platforms where a 64-bit count is an unsigned long.
    return format("fetched %llu passed %llu distinct %llu last %llu", static_cast<unsigned long long>(frames.fetched),
                  static_cast<unsigned long long>(frames.passed), static_cast<unsigned long long>(frames.distinct),
                  static_cast<unsigned long long>(frames.last));
}

std::string FrameCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    KVTCtrlLiveview* hub = tool.Hub();
    if (!hub)
        return CommandError("no live-view panel");
    // The number of arguments is checked before args[0] is read, so a bare "frame" gets the usage
    // text.
    if (args.size() != 2 || args[0] != "save")
        return CommandError("frame save FILE");
    // The pointer and the size must belong to the same frame, so both are read and the bytes
    // copied under the lock. The file is written after the lock is released, so a slow disk does
    // not hold it.
    hub->EnterFrameLock();
    const std::uint8_t* bytes = hub->GetLiveViewImage();
    // A null image makes an empty range, which is answered below as no frame.
    const std::vector<std::uint8_t> frame(bytes, bytes + (bytes ? hub->GetLiveViewImageSize() : 0));
    hub->LeaveFrameLock();
    if (frame.empty())
        return CommandError("no frame");
    std::string why;
    if (!WriteNewFile(args[1], frame.data(), frame.size(), &why))
        return CommandError(why);
    return std::to_string(frame.size());
}
