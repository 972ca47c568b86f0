/*
 * Connects the live-view aid panels with the picture on show: it measures hub frames with the
 * histogram, switches the over- and underexposure warning and keeps the decoded overlay picture.
 * Attach puts callbacks on the assist-tool container's children, and Detach takes them off again.
 * Panel codes arrive in OnReport, which leads to MeasureHubFrame or FollowWarning; both end in
 * Remeasure, which paints into the measured frame's own destination. Panels are looked up by id at
 * each use instead of being kept, so each method copes with one that is absent.
 */
#include "LiveViewAids.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "FrameNumber.h"
#include "panels/aids/KVTContainerAssistTool.h"
#include "panels/aids/KVTCtrlGuideline.h"
#include "panels/aids/KVTCtrlGuidelineView.h"
#include "panels/aids/KVTCtrlHistogram.h"
#include "panels/aids/KVTCtrlOverlaySetting.h"
#include "panels/aids/KVTCtrlWhiteBlackWarn.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/host/PanelHost.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"

namespace {

constexpr std::uint32_t kAssistToolChildren[] = {PANEL_ID_OVERLAY_SETTING, PANEL_ID_GUIDELINE,
                                                 PANEL_ID_WHITE_BLACK_WARN};

// Null when there is no such panel or when it is of another class; callers test for both at once.
template <typename Panel>
Panel* Find(const PanelHost& host, std::uint32_t controlId)
{
    return dynamic_cast<Panel*>(host.FindPanel(controlId));
}

}  // namespace

LiveViewAids::LiveViewAids(PanelHost& host, Reporter report)
    : m_host(host), m_report(std::move(report)), m_whiteThreshold(KVTCtrlHistogram::kDefaultWhiteThreshold),
      m_blackThreshold(KVTCtrlHistogram::kDefaultBlackThreshold)
{
}

LiveViewAids::~LiveViewAids() { Detach(); }

void LiveViewAids::Attach()
{
    KVTContainerAssistTool* container = AssistTool();
    if (!container)
        return;
    for (std::uint32_t id : kAssistToolChildren) {
        KVTBase* child = container->FindChild(id);
        if (!child)
            continue;
        // Each context is allocated on its own because the panel keeps its raw address; elements
        // stored directly in the vector would move when it grows.
        m_children.push_back(std::make_unique<Child>(Child{this, id}));
        child->SetCallback(&ChildCallback, m_children.back().get());
    }
    // The loaded settings name the overlay's picture; the host draws from them without any announcement.
    if (KVTCtrlOverlaySetting* overlay = Overlay(); overlay && overlay->GetImagePath()[0] != '\0')
        m_overlayPicture = ReadOverlayPicture(overlay->GetImagePath(), nullptr);
}

// The callbacks are cleared before the contexts are freed, since a panel could otherwise call back
// with a dangling pointer. Calling it again is harmless: the list is empty by then.
void LiveViewAids::Detach()
{
    if (KVTContainerAssistTool* container = AssistTool()) {
        for (const auto& child : m_children) {
            if (KVTBase* panel = container->FindChild(child->controlId))
                panel->SetCallback(nullptr, nullptr);
        }
    }
    m_children.clear();
}

long LiveViewAids::ChildCallback(long code, void* context, long, long)
{
    // The context tells which child reported, as the code alone does not; it is the Child that
    // Attach registered.
    const Child* child = static_cast<const Child*>(context);
    child->aids->OnReport(child->controlId, code);
    return 0;
}

// The histogram is not one of the attached children, so its codes come from a caller other than
// ChildCallback. They are acted on here but not passed to m_report, which gets the attached
// children's codes alone.
void LiveViewAids::OnReport(std::uint32_t controlId, long code)
{
    if (controlId == PANEL_ID_HISTOGRAM) {
        if (code == NOTIFY_LIVEVIEW_FRAME)
            MeasureHubFrame();
        else if (code == static_cast<long>(LV_NOTIFY_WHITE_BLACK_WARN_ON))
            FollowWarning(true);
        else if (code == static_cast<long>(LV_NOTIFY_WHITE_BLACK_WARN_OFF))
            FollowWarning(false);
    }
    // The host's own panels are reported by the host; the container's children through here.
    if (std::any_of(m_children.begin(), m_children.end(),
                    [controlId](const auto& child) { return child->controlId == controlId; }))
        m_report(controlId, code);
}

KVTCtrlLiveview* LiveViewAids::Hub() const { return Find<KVTCtrlLiveview>(m_host, PANEL_ID_LIVEVIEW); }

KVTCtrlHistogram* LiveViewAids::Histogram() const { return Find<KVTCtrlHistogram>(m_host, PANEL_ID_HISTOGRAM); }

KVTCtrlGuidelineView* LiveViewAids::GuidelineView() const
{
    return Find<KVTCtrlGuidelineView>(m_host, PANEL_ID_GUIDELINE_VIEW);
}

KVTContainerAssistTool* LiveViewAids::AssistTool() const
{
    return Find<KVTContainerAssistTool>(m_host, PANEL_ID_CONTAINER_ASSIST_TOOL);
}

KVTCtrlOverlaySetting* LiveViewAids::Overlay() const
{
    KVTContainerAssistTool* container = AssistTool();
    return container ? dynamic_cast<KVTCtrlOverlaySetting*>(container->FindChild(PANEL_ID_OVERLAY_SETTING)) : nullptr;
}

KVTCtrlGuideline* LiveViewAids::Guideline() const
{
    KVTContainerAssistTool* container = AssistTool();
    return container ? dynamic_cast<KVTCtrlGuideline*>(container->FindChild(PANEL_ID_GUIDELINE)) : nullptr;
}

KVTCtrlWhiteBlackWarn* LiveViewAids::WhiteBlackWarn() const
{
    KVTContainerAssistTool* container = AssistTool();
    return container ? dynamic_cast<KVTCtrlWhiteBlackWarn*>(container->FindChild(PANEL_ID_WHITE_BLACK_WARN)) : nullptr;
}

// Only stores the values. The histogram receives them in FollowWarning when the warning is next
// switched on or a histogram is shown with the warning active.
void LiveViewAids::SetWarnThresholds(std::uint32_t white, std::uint32_t black)
{
    m_whiteThreshold = white;
    m_blackThreshold = black;
}

void LiveViewAids::ShowHistogram(bool on)
{
    m_host.ShowPanel(PANEL_ID_HISTOGRAM, on);
    // A histogram shown now missed the warning's codes while it was hidden.
    if (KVTCtrlWhiteBlackWarn* warn = WhiteBlackWarn(); on && warn)
        FollowWarning(warn->IsWhiteBlackWarn());
}

void LiveViewAids::FollowWarning(bool on)
{
    KVTCtrlHistogram* histogram = Histogram();
    if (!histogram)
        return;
    if (on) {
        // Only the threshold changes; the histogram's present colour is handed back to it, and
        // Painted later compares pixels with that colour.
        histogram->SetWhiteWarn(m_whiteThreshold, histogram->GetWhiteWarn().colour);
        histogram->SetBlackWarn(m_blackThreshold, histogram->GetBlackWarn().colour);
    } else {
        histogram->ResetWhiteWarn();
        histogram->ResetBlackWarn();
    }
    // The frame on show is painted anew, not only the next one.
    if (m_measured)
        Remeasure(false, m_measured->destination);
}

// Copies the hub's present frame, decodes it and makes it the measured one. Without a hub or a
// histogram nothing changes.
void LiveViewAids::MeasureHubFrame()
{
    KVTCtrlLiveview* hub = Hub();
    KVTCtrlHistogram* histogram = Histogram();
    if (!hub || !histogram)
        return;
    // The frame before the measured one lends its buffers: a frame of the same size is copied once out of the hub
    // and decoded once into pixels, without an allocation. The measured frame stays when this one cannot be decoded.
    MeasuredFrame& next = m_spare;
    // The lock covers only the size and the copy, which must belong to the same frame. Decoding,
    // the slow part, works on the copy after the lock is released.
    hub->EnterFrameLock();
    const long size = hub->GetLiveViewImageSize();
    if (size > 0 && size <= kLiveViewBufferSize)
        next.bytes.assign(hub->GetLiveViewImage(), hub->GetLiveViewImage() + size);
    else
        next.bytes.clear();
    hub->LeaveFrameLock();
    if (!DecodePictureInto(next.bytes.data(), next.bytes.size(), next.source))
        return;
    next.number = LiveViewFrameNumber(next.bytes.data(), next.bytes.size());
    // After the swap the former measured frame is the spare for the next call. On the first frame
    // there is nothing to swap with, so the spare is moved out and an empty one is left in its
    // place.
    if (m_measured)
        std::swap(*m_measured, next);
    else
        m_measured = std::exchange(next, MeasuredFrame{});
    // Counts decoded frames only; a repaint of the same frame by FollowWarning leaves it as it is.
    ++m_measurements;
    Remeasure(false, m_measured->destination);
}

// Runs the histogram over the measured frame again and paints into the destination given. False,
// with the destination untouched, when there is no histogram or no frame yet.
bool LiveViewAids::Remeasure(bool imageArea, std::vector<std::uint8_t>& destination)
{
    KVTCtrlHistogram* histogram = Histogram();
    if (!histogram || !m_measured)
        return false;
    const DecodedPicture& source = m_measured->source;
    // The destination starts as an exact copy of the source, so a pixel that differs afterwards
    // was painted by the histogram. Painted relies on this.
    destination.assign(source.pixels.begin(), source.pixels.end());
    histogram->CalcHistogram(source.pixels.data(), destination.data(), source.width, source.height, source.stride,
                             source.layout, imageArea);
    return true;
}

// Counts the pixels painted in each warning colour by comparing a destination from Remeasure with
// the measured source. The counts stay at their initial values when there is nothing to compare.
PaintedPixels LiveViewAids::Painted(const std::vector<std::uint8_t>& destination) const
{
    PaintedPixels painted;
    KVTCtrlHistogram* histogram = Histogram();
    // A destination of another size was made from a different frame, and the offsets below would
    // run past its end.
    if (!histogram || !m_measured || destination.size() != m_measured->source.pixels.size())
        return painted;
    const DecodedPicture& source = m_measured->source;
    const unsigned bytesPerPixel = HistogramBytesPerPixel(source.layout);
    const std::uint8_t* white = histogram->GetWhiteWarn().colour;
    const std::uint8_t* black = histogram->GetBlackWarn().colour;
    // The host's bitmaps are R, G, B: the colours compare as they are.
    for (std::uint64_t r = 0; r < source.height; ++r) {
        for (std::uint64_t c = 0; c < source.width; ++c) {
            // Rows are stride bytes apart, which may be more than the width needs. With a stride
            // of 1920 and 3 bytes per pixel, row 2, column 5 starts at 2 * 1920 + 5 * 3 = 3855.
            const std::size_t at = static_cast<std::size_t>(r * source.stride + c * bytesPerPixel);
            const std::uint8_t* before = source.pixels.data() + at;
            const std::uint8_t* after = destination.data() + at;
            // An unchanged pixel is not counted, even if the picture itself already has the
            // warning colour there.
            if (std::memcmp(before, after, bytesPerPixel) == 0)
                continue;
            if (std::memcmp(after, white, 3) == 0)
                ++painted.white;
            else if (std::memcmp(after, black, 3) == 0)
                ++painted.black;
        }
    }
    return painted;
}

// Decodes the file without touching the picture in use. The reason for a failure goes to why,
// which may be null, as in Attach.
std::optional<DecodedPicture> LiveViewAids::ReadOverlayPicture(const std::string& path, std::string* why) const
{
    KVTCtrlOverlaySetting* overlay = Overlay();
    KVTCtrlLiveview* hub = Hub();
    auto fail = [why](const char* text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (!overlay || !hub)
        return fail("no overlay panel");
    std::optional<DecodedPicture> picture;
    if (hub->IsOverlayHeifFile(path.c_str())) {
        long size = 0;
        // The hub hands over the array, and the unique_ptr frees it on each way out.
        const std::unique_ptr<std::uint8_t[]> jpeg(hub->ReadOverlayHeifInJpeg(path.c_str(), &size));
        if (!jpeg)
            return fail("no picture in the HEIF file");
        picture = DecodePicture(jpeg.get(), static_cast<std::size_t>(size));
    } else {
        const std::optional<std::vector<std::uint8_t>> bytes = KVTCtrlOverlaySetting::ReadImageFile(path);
        if (!bytes)
            return fail("cannot read the file");
        picture = DecodePicture(bytes->data(), bytes->size());
    }
    if (!picture)
        return fail("no JPEG picture");
    return picture;
}

// Replaces the overlay picture only after the file has been decoded and the panel has accepted the
// path; on a failure the former picture stays. Unlike in ReadOverlayPicture, why must not be null.
bool LiveViewAids::LoadOverlayPicture(const std::string& path, std::string* why)
{
    KVTCtrlOverlaySetting* overlay = Overlay();
    // A path of exactly kImagePathSize characters is refused as well, which leaves room for the
    // terminating null.
    if (overlay && path.size() >= KVTCtrlOverlaySetting::kImagePathSize) {
        *why = "the path is too long";
        return false;
    }
    std::optional<DecodedPicture> picture = ReadOverlayPicture(path, why);
    // A picture implies an overlay panel, because ReadOverlayPicture fails without one; the order
    // of the two tests keeps a null overlay from being used.
    if (!picture || !overlay->SetImagePath(path.c_str()))
        return false;
    m_overlayPicture = std::move(picture);
    overlay->ShowOverlay();
    return true;
}
