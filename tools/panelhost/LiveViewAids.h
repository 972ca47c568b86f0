#pragma once
// The panel host's side of the live-view aids: it gives the assist-tool container's panels their reports, measures
// the frames the histogram panel is handed (each decoded once by the image library, with the histogram's
// warnings painted into a destination copy), follows the white/black warning with the histogram's warnings, and
// keeps the overlay picture it loaded. The buffers of two frames take turns, so that measuring a frame of the size
// before allocates nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PictureDecoder.h"

class PanelHost;
class KVTCtrlLiveview;
class KVTCtrlHistogram;
class KVTCtrlOverlaySetting;
class KVTCtrlGuideline;
class KVTCtrlWhiteBlackWarn;
class KVTCtrlGuidelineView;
class KVTContainerAssistTool;

// The frame the histogram measured last: its bytes, its number, its pixels and the destination copy the
// warnings are painted into.
struct MeasuredFrame {
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint64_t> number;
    DecodedPicture source;
    std::vector<std::uint8_t> destination;
};

// The pixels a measurement painted in each warning colour (those the destination changed to it).
struct PaintedPixels {
    std::uint64_t white = 0, black = 0;
};

class LiveViewAids {
public:
    using Reporter = std::function<void(std::uint32_t controlId, long code)>;

    LiveViewAids(PanelHost& host, Reporter report);
    ~LiveViewAids();  // Detach
    LiveViewAids(const LiveViewAids&) = delete;
    LiveViewAids& operator=(const LiveViewAids&) = delete;

    // After the host started: the assist tool's panels report as the host's own panels do.
    void Attach();
    // Before the host releases its panels.
    void Detach();
    // A panel's report as the host passes it on.
    void OnReport(std::uint32_t controlId, long code);

    KVTCtrlLiveview* Hub() const;
    KVTCtrlHistogram* Histogram() const;
    KVTCtrlGuidelineView* GuidelineView() const;
    KVTContainerAssistTool* AssistTool() const;
    KVTCtrlOverlaySetting* Overlay() const;
    KVTCtrlGuideline* Guideline() const;
    KVTCtrlWhiteBlackWarn* WhiteBlackWarn() const;

    // The thresholds the histogram's warnings take when the warning is switched on.
    void SetWarnThresholds(std::uint32_t white, std::uint32_t black);
    // Shows or hides the histogram; shown, it takes the warning panel's state.
    void ShowHistogram(bool on);
    // The histogram again over the measured frame's pixels, whole or inside the belts, into destination (made a
    // fresh copy of them first); false before the first measurement.
    bool Remeasure(bool imageArea, std::vector<std::uint8_t>& destination);
    const std::optional<MeasuredFrame>& Measured() const { return m_measured; }
    std::uint64_t MeasurementCount() const { return m_measurements; }
    // What a destination copy of the measured frame has painted.
    PaintedPixels Painted(const std::vector<std::uint8_t>& destination) const;

    // The overlay picture: a JPEG file, or the JPEG inside a HEIF file; the previous one stays when it cannot be
    // read or decoded.
    bool LoadOverlayPicture(const std::string& path, std::string* why);
    const std::optional<DecodedPicture>& OverlayPicture() const { return m_overlayPicture; }

private:
    std::optional<DecodedPicture> ReadOverlayPicture(const std::string& path, std::string* why) const;
    static long ChildCallback(long code, void* context, long, long);
    void MeasureHubFrame();
    void FollowWarning(bool on);

    PanelHost& m_host;
    Reporter m_report;
    std::uint32_t m_whiteThreshold;
    std::uint32_t m_blackThreshold;
    std::optional<MeasuredFrame> m_measured;
    MeasuredFrame m_spare;  // the buffers of the frame measured before, for the next one
    std::uint64_t m_measurements = 0;
    std::optional<DecodedPicture> m_overlayPicture;
    // The contexts of the container's children's callbacks.
    struct Child {
        LiveViewAids* aids;
        std::uint32_t controlId;
    };
    std::vector<std::unique_ptr<Child>> m_children;
};
