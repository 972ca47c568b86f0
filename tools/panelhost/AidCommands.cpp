/*
 * Turns typed arguments into calls on the live-view aid panels and turns the panels' state into a
 * reply string. Each command takes LiveViewAids from the tool, asks it for its own panel and
 * answers with an error when there is none; arguments are checked before a panel is changed. The
 * overlay, guideline and cross replies are read back from the panel, so they show what it kept and
 * not what was asked. The guideline and cross commands share layGrid, which has to run before the
 * view's lines, rectangle or ratios are read. AidCommandRows offers the commands as table rows.
 */
#include "AidCommands.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "CommandArguments.h"
#include "LiveViewAids.h"
#include "NewFile.h"
#include "PanelHostTool.h"
#include "panels/aids/KVTCtrlGuideline.h"
#include "panels/aids/KVTCtrlGuidelineView.h"
#include "panels/aids/KVTCtrlHistogram.h"
#include "panels/aids/KVTCtrlOverlaySetting.h"
#include "panels/aids/KVTCtrlWhiteBlackWarn.h"
#include "panels/liveview/KVTCtrlLiveview.h"

namespace {

// A decimal number of the view's units.
bool coordinate(const std::string& text, double* out)
{
    // Empty text has to be refused here: strtod would return 0 with end already on the terminator,
    // which the check below takes for a complete number.
    if (text.empty() || text.size() > 32)
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The range is tested as a negated "inside" so that NaN fails it too, since strtod accepts
    // "nan" and "inf". Both limits are exclusive, and *out stays untouched on failure.
    if (errno != 0 || *end != '\0' || !(value > -1e9 && value < 1e9))
        return false;
    *out = value;
    return true;
}

// Commas without spaces keep a whole channel one word of the space-separated reply: 3, 0 and 7
// become "3,0,7". A count of 0 gives an empty string.
std::string join(const std::uint64_t* values, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

std::string decimal(double value)
{
    char text[64];
    // Seventeen significant digits are enough to read the same double back, so 0.1 prints as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Five values in the fixed order luminance, red, green, blue, combined. Readers of the reply tell
// them apart by position alone.
template <typename T>
std::string channels(const HistogramChannels<T>& values)
{
    auto one = [](T v) {
        // Floating-point channels go through decimal because std::to_string would cut them to six
        // decimals; whole-number channels need no such care.
        if constexpr (std::is_floating_point_v<T>)
            return decimal(v);
        else
            return std::to_string(v);
    };
    return one(values.luminance) + " " + one(values.red) + " " + one(values.green) + " " + one(values.blue) + " " +
           one(values.combined);
}

// A binary PPM of an R, G, B bitmap.
std::vector<std::uint8_t> portablePixmap(const DecodedPicture& shape, const std::vector<std::uint8_t>& pixels)
{
    const std::string header = "P6\n" + std::to_string(shape.width) + " " + std::to_string(shape.height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    // Rows are copied one at a time because stride may exceed the three bytes per pixel that PPM
    // wants: with a width of 5 and a stride of 16, 15 bytes are taken and the last one is skipped.
    // The pixels must follow the layout that shape describes.
    for (std::uint64_t r = 0; r < shape.height; ++r) {
        const std::uint8_t* row = pixels.data() + r * shape.stride;
        out.insert(out.end(), row, row + shape.width * 3);
    }
    return out;
}

// histogram on|off, histogram dump [FILE] [area]
std::string histogramCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    LiveViewAids& aids = tool.Aids();
    KVTCtrlHistogram* histogram = aids.Histogram();
    if (!histogram)
        return CommandError("no histogram panel");
    if (args[0] == "on" || args[0] == "off") {
        if (args.size() != 1)
            return CommandError("histogram on or off");
        aids.ShowHistogram(args[0] == "on");
        return "ok";
    }
    if (args[0] != "dump")
        return CommandError("histogram on|off or histogram dump [FILE] [area]");
    // The optional words are read from the back: "area" is taken off first, and what is left is
    // the file name. So "dump area" measures the belts without writing, while "dump shot area"
    // does both.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    const bool area = !rest.empty() && rest.back() == "area";
    if (area)
        rest.pop_back();
    if (rest.size() > 1)
        return CommandError("histogram dump [FILE] [area]");
    const std::optional<MeasuredFrame>& frame = aids.Measured();
    if (!frame)
        return CommandError("no frame measured");

    std::vector<std::uint8_t> areaDestination;
    if (area)
        aids.Remeasure(true, areaDestination);
    // The belt measurement fills a buffer of its own, so the pixels stored with the measured frame
    // remain those of the whole-frame look.
    const std::vector<std::uint8_t>& destination = area ? areaDestination : frame->destination;
    // A reference into the panel, not a copy: after Remeasure it shows the numbers for the belts.
    // The reply therefore has to be put together before RestoreResult is called.
    const HistogramData& data = histogram->m_Result;
    const PaintedPixels painted = aids.Painted(destination);
    // The frame number is optional, and "none" holds its place so that the later fields keep their
    // positions.
    std::string reply = "frame " + (frame->number ? std::to_string(*frame->number) : std::string("none")) +
                        " measured " + std::to_string(aids.MeasurementCount()) + " size " +
                        std::to_string(frame->source.width) + " " + std::to_string(frame->source.height) + " pixels " +
                        std::to_string(data.runningTotal);
    reply += " luminance " + join(data.luminance, kHistogramLevels);
    reply += " red " + join(data.red, kHistogramLevels);
    reply += " green " + join(data.green, kHistogramLevels);
    reply += " blue " + join(data.blue, kHistogramLevels);
    reply += " combined " + join(data.combined, kHistogramLevels);
    reply += " max " + std::to_string(data.maxima.luminance) + " " + std::to_string(data.maxima.red) + " " +
             std::to_string(data.maxima.green) + " " + std::to_string(data.maxima.blue) + " " +
             std::to_string(data.maxima.overall);
    reply += " mean " + channels(data.means);
    reply += " stddev " + channels(data.standardDeviations);
    reply += " median " + channels(data.medians);
    reply += " painted " + std::to_string(painted.white) + " " + std::to_string(painted.black);
    std::string why;
    bool written = true;
    if (!rest.empty()) {
        const std::vector<std::uint8_t> pixmap = portablePixmap(frame->source, destination);
        // The frame's own bytes go to FILE and the destination pixels to FILE.ppm. The second
        // write is tried only when the first succeeded, so why describes the one that failed. The
        // outcome is kept in written instead of returned at once, because the restore below must
        // run in either case.
        written = WriteNewFile(rest[0], frame->bytes.data(), frame->bytes.size(), &why) &&
                  WriteNewFile(rest[0] + ".ppm", pixmap.data(), pixmap.size(), &why);
    }
    // The measurement inside the belts is the host's look only: the whole frame's result comes back.
    if (area)
        histogram->RestoreResult();
    return written ? reply : CommandError(why);
}

// warn on|off [WHITE BLACK]
std::string warnCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    LiveViewAids& aids = tool.Aids();
    KVTCtrlWhiteBlackWarn* warn = aids.WhiteBlackWarn();
    if (!warn)
        return CommandError("no white/black warning panel");
    // Two arguments would mean one threshold without the other, so the thresholds come as a pair
    // or not at all.
    if ((args[0] != "on" && args[0] != "off") || args.size() == 2)
        return CommandError("warn on|off [WHITE BLACK]");
    if (args.size() == 3) {
        long white = 0, black = 0;
        // Both numbers are parsed before either is applied; a bad BLACK leaves the WHITE in use
        // unchanged as well.
        if (!WholeNumber(args[1], 0, 255, &white) || !WholeNumber(args[2], 0, 255, &black))
            return CommandError("warn thresholds from 0 to 255");
        aids.SetWarnThresholds(static_cast<std::uint32_t>(white), static_cast<std::uint32_t>(black));
    }
    if (args[0] == "on")
        warn->WhiteBlackWarnOn();
    else
        warn->WhiteBlackWarnOff();
    return "ok";
}

// The overlay's whole state on one line, with "none" standing in for an empty path and for a
// picture that is not loaded. The move values are vertical first, the same order in which "overlay
// move" takes them.
std::string overlayState(const LiveViewAids& aids, const KVTCtrlOverlaySetting& overlay)
{
    const std::optional<DecodedPicture>& picture = aids.OverlayPicture();
    return std::string("path ") + (overlay.GetImagePath()[0] ? overlay.GetImagePath() : "none") + " " +
           (overlay.IsOverlayOn() ? "on" : "off") + " alpha " + std::to_string(overlay.GetAlpha()) + " scale " +
           std::to_string(overlay.GetScale()) + " rotate " + std::to_string(overlay.GetRotate()) + " move " +
           std::to_string(overlay.GetMoveVertical()) + " " + std::to_string(overlay.GetMoveHorizontal()) + " picture " +
           (picture ? std::to_string(picture->width) + " " + std::to_string(picture->height) : "none");
}

// overlay [FILE | on | off | reset | alpha N | scale N | rotate N | move V H]
std::string overlayCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    LiveViewAids& aids = tool.Aids();
    KVTCtrlOverlaySetting* overlay = aids.Overlay();
    if (!overlay)
        return CommandError("no overlay panel");
    if (args.empty())
        return overlayState(aids, *overlay);
    const std::string& what = args[0];
    long value = 0, other = 0;
    // A single word is a keyword or else a file to load, and the keywords win: a picture file
    // called "on" has to be given with a directory, such as ./on. A lone "alpha" is likewise taken
    // for a file name.
    if (args.size() == 1) {
        if (what == "on")
            overlay->ShowOverlay();
        else if (what == "off")
            overlay->HideOverlay();
        else if (what == "reset")
            overlay->ResetTransform();
        else {
            std::string why;
            if (!aids.LoadOverlayPicture(what, &why))
                return CommandError(why + ": " + what);
        }
        return overlayState(aids, *overlay);
    }
    // The setters refuse values out of their ranges themselves; the reply shows what the panel kept.
    if (args.size() == 2 && WholeNumber(args[1], INT_MIN, INT_MAX, &value)) {
        if (what == "alpha") {
            // Taken unsigned, as the panel takes it: a negative value is out of range.
            overlay->SetAlpha(static_cast<std::uint32_t>(value));
            return std::to_string(overlay->GetAlpha());
        }
        if (what == "scale") {
            overlay->SetScale(static_cast<std::int32_t>(value));
            return std::to_string(overlay->GetScale());
        }
        if (what == "rotate") {
            overlay->SetRotate(static_cast<std::int32_t>(value));
            return std::to_string(overlay->GetRotate());
        }
    }
    if (args.size() == 3 && what == "move" && WholeNumber(args[1], INT_MIN, INT_MAX, &value) &&
        WholeNumber(args[2], INT_MIN, INT_MAX, &other)) {
        overlay->SetMove(static_cast<std::int32_t>(value), static_cast<std::int32_t>(other));
        return std::to_string(overlay->GetMoveVertical()) + " " + std::to_string(overlay->GetMoveHorizontal());
    }
    return CommandError("overlay FILE|on|off|reset, overlay alpha|scale|rotate N, overlay move V H");
}

// The guideline view's grid over the picture's place in the host's view; false without a view or a picture.
bool layGrid(LiveViewAids& aids, KVTCtrlGuidelineView& view)
{
    KVTCtrlLiveview* hub = aids.Hub();
    double viewWidth = 0, viewHeight = 0;
    if (!hub)
        return false;
    // Both sizes start at 0, so a hub that has no display size to give ends in the false return
    // below rather than in a grid over nothing.
    hub->GetDisplaySize(&viewWidth, &viewHeight);
    float x = 0, y = 0, w = 0, h = 0;
    if (viewWidth <= 0 || viewHeight <= 0 ||
        !hub->GetImageDisplayRect(&x, &y, &w, &h, static_cast<float>(viewWidth), static_cast<float>(viewHeight)))
        return false;
    // The view computes its lines from this rectangle, so a caller that reads them without a
    // successful layGrid would see an earlier layout or none.
    view.CalcGuideGrid(x, y, w, h);
    return true;
}

std::string colourName(KVTCtrlGuideline& guideline)
{
    guideline.GetColorNames();
    const std::string name = guideline.GetCurrentColorName();
    // A colour that has no name in the table is shown by its number instead.
    return name.empty() ? std::to_string(guideline.GetGuidelineColor()) : name;
}

std::string guidelineState(LiveViewAids& aids, KVTCtrlGuideline& guideline)
{
    std::string reply = std::string(guideline.IsGuidelineOn() ? "on" : "off") + " " + colourName(guideline);
    KVTCtrlGuidelineView* view = aids.GuidelineView();
    // The grid and cross fields are left out when there is no view or no picture geometry; the
    // reply then ends after the colour and is still a success.
    if (view && layGrid(aids, *view)) {
        reply += " grid";
        for (int i = 0; i < 16; ++i)
            reply += " " + decimal(view->GetGuideLines()[i]);
        reply += " cross " + decimal(view->GetVerticalRatio()) + " " + decimal(view->GetHorizontalRatio());
    }
    return reply;
}

// A colour by its table name ("GUIDELINE_COLOR_RED" or "red") or its value.
bool guidelineColour(KVTCtrlGuideline& guideline, const std::string& text, std::uint64_t* value)
{
    // The two lists are read in parallel, names[i] belonging to values[i], so they must have the
    // same order and length.
    const std::vector<std::string> names = guideline.GetColorNames();
    const std::vector<long> values = guideline.GetColorValues();
    static const std::string prefix = "GUIDELINE_COLOR_";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        // "GUIDELINE_COLOR_RED" is cut to "RED" and lowered to "red"; a name without the prefix is
        // only lowered.
        std::string shortName = names[i].substr(names[i].rfind(prefix, 0) == 0 ? prefix.size() : 0);
        // The unsigned char cast matters because tolower is undefined for negative values other
        // than EOF, which a plain char can hold.
        for (char& c : shortName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The comparison is exact, so "red" and the full table name match but "Red" does not.
        if (text == names[i] || text == shortName) {
            *value = static_cast<std::uint64_t>(values[i]);
            return true;
        }
    }
    // Text that matched no name is tried as a decimal number up to 16777215 (0xFFFFFF); it need
    // not be one of the table's values.
    long code = 0;
    if (!WholeNumber(text, 0, 0xFFFFFF, &code))
        return false;
    *value = static_cast<std::uint64_t>(code);
    return true;
}

// guideline [on|off [COLOUR]]
std::string guidelineCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    LiveViewAids& aids = tool.Aids();
    KVTCtrlGuideline* guideline = aids.Guideline();
    if (!guideline)
        return CommandError("no guideline panel");
    if (args.empty())
        return guidelineState(aids, *guideline);
    if (args[0] != "on" && args[0] != "off")
        return CommandError("guideline on|off [COLOUR]");
    std::uint64_t colour = 0;
    // The colour is resolved before the panel is touched, so an unknown one leaves both the colour
    // and the on/off state as they were.
    if (args.size() == 2 && !guidelineColour(*guideline, args[1], &colour))
        return CommandError("no guideline colour " + args[1]);
    if (args.size() == 2)
        guideline->SetGuidelineColor(colour);
    if (args[0] == "on")
        guideline->GuidelineOn();
    else
        guideline->GuidelineOff();
    return guidelineState(aids, *guideline);
}

// cross X Y: the movable cross dragged from where it is to that point of the view.
std::string crossCommand(PanelHostTool& tool, const std::vector<std::string>& args)
{
    LiveViewAids& aids = tool.Aids();
    KVTCtrlGuidelineView* view = aids.GuidelineView();
    double x = 0, y = 0;
    if (!view)
        return CommandError("no guideline view panel");
    if (!coordinate(args[0], &x) || !coordinate(args[1], &y))
        return CommandError("cross X Y");
    // Laid afresh on each call, so that the rectangle and line offsets read next belong to the
    // picture's present place.
    if (!layGrid(aids, *view))
        return CommandError("no view size or picture geometry");
    const double* rect = view->GetGuideRect();
    // The line offsets count from the rectangle's corner. Adding the corner gives the crossing in
    // view coordinates, the same ones X and Y are given in.
    const double crossX = rect[0] + view->GetVerticalLineOffset();
    const double crossY = rect[1] + view->GetHorizontalLineOffset();
    // The calls follow a mouse drag: press on the crossing, move, release. The move is a distance,
    // and its vertical part has the opposite sign to the horizontal one: from 100, 50 to 130, 70
    // it is 30 and -20. Clearing the drag state at the end keeps this drag from carrying over into
    // a later one.
    view->HitTest(crossX, crossY);
    view->DragGuideline(x - crossX, crossY - y);
    view->ClearDragState();
    return decimal(view->GetVerticalRatio()) + " " + decimal(view->GetHorizontalRatio());
}

}  // namespace

const std::vector<HostCommand>& AidCommandRows()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The two numbers bound the argument count; the handlers rely on them, as
    // crossCommand reads args[0] and args[1] without checking the size.
    static const std::vector<HostCommand> rows = {
        {"histogram", "on|off|dump [FILE] [area]", 1, 3, &histogramCommand},
        {"warn", "on|off [WHITE BLACK]", 1, 3, &warnCommand},
        {"overlay", "[FILE|on|off|reset|alpha N|scale N|rotate N|move V H]", 0, 3, &overlayCommand},
        {"guideline", "[on|off [COLOUR]]", 0, 2, &guidelineCommand},
        {"cross", "X Y", 2, 2, &crossCommand},
    };
    return rows;
}
