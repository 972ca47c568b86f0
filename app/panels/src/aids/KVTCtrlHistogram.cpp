/*
 * Measures the brightness distribution of a bitmap and writes a copy in which too bright or too
 * dark pixels can be marked. CalcHistogram checks the bitmap, chooses the region and hands both
 * warnings to MeasureHistogram, which fills m_Result. PickPixel fills only the probe of that same
 * result, for a single pixel. A second result, m_SavedResult, holds the last non-empty measurement
 * of a whole bitmap, to be brought back by RestoreResult.
 */
#include "panels/aids/KVTCtrlHistogram.h"

#include <algorithm>

#include "aids/HistogramPixels.h"
#include "liveview/HubRegistration.h"
#include "panels/aids/HistogramMeasure.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "session/NotifyListener.h"

namespace {

// In the order red, green, blue, whatever the bitmap's layout: a white warning paints red, a black
// one blue.
constexpr std::uint8_t kDefaultWhiteColour[3] = {255, 0, 0};
constexpr std::uint8_t kDefaultBlackColour[3] = {0, 0, 255};

// A row of a known layout reaches no further than its stride; a smaller stride would read into the next row and
// past the bitmap's end. A code that is no layout reads nothing.
bool FitsStride(std::uint64_t width, std::uint64_t stride, std::uint32_t format)
{
    // The stride is divided rather than the width multiplied, since a huge width times the pixel
    // size could wrap round and pass. A stride of 1920 with 3 bytes per pixel admits a width of up
    // to 640. The test for 0 must come first, as it guards the division.
    const unsigned bytesPerPixel = HistogramBytesPerPixel(format);
    return bytesPerPixel == 0 || width <= stride / bytesPerPixel;
}

// The valid flag stays the target's own: a copy brings the other result's counts and probe values
// but does not change whether the target's probe counts as picked.
void CopyKeepingValid(HistogramData& to, const HistogramData& from)
{
    const std::uint8_t valid = to.probe.valid;
    to = from;
    to.probe.valid = valid;
}

}  // namespace

unsigned HistogramBytesPerPixel(std::uint32_t format)
{
    // Stays 0 for a code that is no layout, because the lambda is then not called.
    unsigned bytes = 0;
    histogram::WithHistogramLayout(format, [&](auto layout) { bytes = layout.kBytes; });
    return bytes;
}

KVTCtrlHistogram::KVTCtrlHistogram() : KVTController(PANEL_ID_HISTOGRAM)
{
    // Gives both warnings their default threshold and colour and leaves them switched off until a
    // setter is called.
    ResetWhiteWarn();
    ResetBlackWarn();
    KVTCtrlLiveview::GetInstance()->SetHistogramPanel(this);
}

KVTCtrlHistogram::~KVTCtrlHistogram()
{
    liveview::WithdrawFromHub(this, &KVTCtrlLiveview::GetHistogramPanel, &KVTCtrlLiveview::SetHistogramPanel);
}

void KVTCtrlHistogram::OnNotify(std::uint64_t code, std::uint64_t)
{
    // Only these codes reach the callback; others are dropped here.
    switch (code) {
    case NOTIFY_LIVEVIEW_FRAME:
    case NOTIFY_DISCONNECTED:
    case NOTIFY_IMAGE_CAPTURED:
    case NOTIFY_PROPERTY_WRITTEN:
    case LV_NOTIFY_WHITE_BLACK_WARN_ON:
    case LV_NOTIFY_WHITE_BLACK_WARN_OFF:
    case LV_NOTIFY_HOST_CODE: ReportToCallback(code); break;
    default: break;
    }
}

void KVTCtrlHistogram::CalcHistogram(const std::uint8_t* source, std::uint8_t* destination, std::uint64_t width,
                                     std::uint64_t height, std::uint64_t stride, std::uint32_t format,
                                     bool useImageArea)
{
    // A refused bitmap leaves the previous result standing.
    if (!source || !destination || width == 0 || height == 0 || stride == 0 || !FitsStride(width, stride, format))
        return;
    HistogramRegion region{0, 0, static_cast<float>(width), static_cast<float>(height)};
    if (useImageArea) {
        region = {};
        KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
        // Without a hub or a display rectangle the region is reset once more, so that nothing a
        // failed call may have written is measured.
        if (!hub || !hub->GetImageDisplayRect(&region.x, &region.y, &region.w, &region.h, static_cast<float>(width),
                                              static_cast<float>(height)))
            region = {};
    }
    MeasureHistogram(source, destination, width, height, stride, format, region, m_WhiteWarn, m_BlackWarn, m_Result);
    // A measurement of the image area alone, or one that counted nothing, does not replace the
    // saved result.
    if (!useImageArea && m_Result.runningTotal != 0)
        SaveResult();
}

void KVTCtrlHistogram::PickPixel(const std::uint8_t* source, std::uint64_t width, std::uint64_t height,
                                 std::uint64_t stride, std::uint64_t x, std::uint64_t y, std::uint32_t format)
{
    if (!source || width == 0 || height == 0 || x >= width || y >= height || !FitsStride(width, stride, format))
        return;
    HistogramProbe& probe = m_Result.probe;
    probe = {};
    probe.valid = 1;
    histogram::WithHistogramLayout(format, [&](auto layout) {
        // With a stride of 1920 and 4 bytes per pixel, the pixel at x 10, y 2 starts at byte 2 *
        // 1920 + 10 * 4 = 3880. If it is pure red, its luminance is 2989 * 255 / 10000 = 76 and
        // its sum 255.
        const histogram::Rgb rgb = layout.Read(source + y * stride + x * layout.kBytes);
        probe.red = rgb.r;
        probe.green = rgb.g;
        probe.blue = rgb.b;
        probe.luminance = histogram::Luminance(rgb);
        probe.sum = rgb.r + rgb.g + rgb.b;
    });
}

void KVTCtrlHistogram::Clear() { ClearHistogram(m_Result); }

// Setting a warning also switches it on; ResetWhiteWarn switches it off. A threshold outside the
// levels or a null colour leaves the earlier warning as it was. The colour must point to three
// bytes, which are copied.
void KVTCtrlHistogram::SetWhiteWarn(std::uint32_t threshold, const std::uint8_t* colour)
{
    if (threshold >= kHistogramLevels || !colour)
        return;
    m_WhiteWarn.threshold = threshold;
    std::copy(colour, colour + 3, m_WhiteWarn.colour);
    m_WhiteWarn.enabled = 1;
}

void KVTCtrlHistogram::SetBlackWarn(std::uint32_t threshold, const std::uint8_t* colour)
{
    if (threshold >= kHistogramLevels || !colour)
        return;
    m_BlackWarn.threshold = threshold;
    std::copy(colour, colour + 3, m_BlackWarn.colour);
    m_BlackWarn.enabled = 1;
}

void KVTCtrlHistogram::ResetWhiteWarn()
{
    m_WhiteWarn.threshold = kDefaultWhiteThreshold;
    std::copy(kDefaultWhiteColour, kDefaultWhiteColour + 3, m_WhiteWarn.colour);
    m_WhiteWarn.enabled = 0;
}

void KVTCtrlHistogram::ResetBlackWarn()
{
    m_BlackWarn.threshold = kDefaultBlackThreshold;
    std::copy(kDefaultBlackColour, kDefaultBlackColour + 3, m_BlackWarn.colour);
    m_BlackWarn.enabled = 0;
}

void KVTCtrlHistogram::SaveResult() { CopyKeepingValid(m_SavedResult, m_Result); }

void KVTCtrlHistogram::RestoreResult() { CopyKeepingValid(m_Result, m_SavedResult); }
