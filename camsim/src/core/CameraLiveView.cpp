// The camera's live view: while the live-view state is not 0, a frame of the scene every frame period, as the newest
// frame operation 0x9018 hands out and, unless the host chose the data export (live-view mode 2), as a live-view
// object (the path a host without the export reads). Like a body's frame memory, the objects hold the newest frame
// only: a host that reads one gets the latest picture, not one that waited in a queue.
#include "Camera.h"
#include "LiveViewModels.h"
#include "Replies.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

constexpr std::uint16_t kImageSize = 0x5003, kLiveViewSize = 0xD174, kFocusPosition = 0xD171;
constexpr std::int64_t kLiveViewModeDataExport = 2;

std::int64_t asNumber(const std::optional<ptp::PropValue>& v, std::int64_t otherwise)
{
    if (!v)
        return otherwise;
    if (const auto* s = std::get_if<std::int64_t>(&*v))
        return *s;
    if (const auto* u = std::get_if<std::uint64_t>(&*v))
        return static_cast<std::int64_t>(*u);
    return otherwise;
}

std::vector<std::uint32_t> liveViewHandles(const ObjectStore& objects)
{
    std::vector<std::uint32_t> live;
    for (auto h : objects.handles())
        if (h & kLiveViewHandleBit)
            live.push_back(h);
    return live;
}

}  // namespace

void Camera::startLiveViewStream()
{
    m_liveViewBytes = m_options.liveViewBytes;
    m_stream.start(m_options.liveViewFps, [this] { makeLiveViewFrame(); });
}

bool Camera::liveViewRunningLocked() const { return asNumber(m_props.value(prop::LiveViewState), 0) != 0; }

LiveViewScene Camera::liveViewSceneLocked() const
{
    LiveViewScene s;
    s.geometry = liveViewGeometry(m_options.model, static_cast<std::uint32_t>(asNumber(m_props.value(kImageSize), 7)),
                                  static_cast<std::uint32_t>(asNumber(m_props.value(kLiveViewSize), 1)));
    s.exposureBias = static_cast<int>(asNumber(m_props.value(prop::ExposureBias), 0));
    s.whiteBalance = static_cast<std::uint32_t>(asNumber(m_props.value(prop::WhiteBalance), 2));
    s.zoom = static_cast<std::uint32_t>(asNumber(m_props.value(prop::ThroughImageZoom), 1));
    if (auto area = m_props.value(prop::FocusArea)) {
        if (const auto* xyz = std::get_if<std::vector<std::int64_t>>(&*area); xyz && xyz->size() >= 2) {
            s.focusX = (*xyz)[0];
            s.focusY = (*xyz)[1];
        }
    }
    s.focusPosition = asNumber(m_props.value(kFocusPosition), kSubjectFocusPosition);
    s.padTo = m_liveViewBytes;
    return s;
}

void Camera::makeLiveViewFrame()
{
    LiveViewScene scene;
    {
        std::lock_guard lock(m_mutex);
        if (!liveViewRunningLocked())
            return;
        scene = liveViewSceneLocked();
        scene.number = ++m_liveFrame;
    }
    // Made without the camera's lock: a new picture takes a while. A write that changes the picture meanwhile
    // (a zoom between a live-view stop and restart, say) has the frame made again under the same number, so that
    // no frame shows a setting the camera has left; after a few rounds of changes the newest picture is kept.
    constexpr int kRounds = 4;
    for (int round = 1;; ++round) {
        std::shared_ptr<const std::vector<std::uint8_t>> frame;
        {
            std::lock_guard hold(m_frameMakerMutex);
            frame = std::make_shared<const std::vector<std::uint8_t>>(m_frameMaker.make(scene));
        }
        auto image = std::make_shared<const GeneratedImage>(*frame, frame->size(), std::vector<std::uint8_t>{},
                                                            scene.geometry.width, scene.geometry.height);
        bool again = false;
        locked([&](Outbox&) {
            if (!liveViewRunningLocked())
                return;
            LiveViewScene now = liveViewSceneLocked();
            if (round < kRounds && !samePicture(now, scene)) {
                now.number = scene.number;
                scene = now;
                again = true;
                return;
            }
            ++m_framesMade;
            // The data export made a frame of its own while this one was made (there was none yet): that one is
            // newer, and this one is not shown at all.
            if (m_newestFrame && m_newestFrameNumber > scene.number)
                return;
            m_newestFrame = frame;
            m_newestFrameNumber = scene.number;
            // Frames that go through the data export are not listed too: a host that read both would show an
            // older frame after a newer one.
            const bool asObjects = asNumber(m_props.value(prop::LiveViewMode), 1) != kLiveViewModeDataExport;
            if (asObjects)
                m_objects.addLiveView(scene.number, image, m_originByte);
            // Unread frames beyond the newest are gone: the camera overwrites them.
            const std::vector<std::uint32_t> live = liveViewHandles(m_objects);
            const std::size_t keep = asObjects ? kLiveViewFrames : 0;
            for (std::size_t i = 0; i + keep < live.size(); ++i)
                m_objects.remove(live[i]);
            // The stream raises no PTP events (a busy link would fill up with them at the frame rate): the object
            // counter in the changed list makes the host look at the objects again.
            if (asObjects || !live.empty())
                objectsChanged();
        });
        if (!again)
            return;
    }
}

void Camera::dropLiveViewFramesLocked()
{
    const std::vector<std::uint32_t> live = liveViewHandles(m_objects);
    for (auto h : live)
        m_objects.remove(h);
    m_newestFrame.reset();
    if (!live.empty())
        objectsChanged();
}

Reply Camera::liveViewFrame()
{
    if (!liveViewRunningLocked())
        return reply::fail(ptp::rc::AccessDenied);
    // The newest frame of the stream; without a stream (or before its first frame) one made now.
    if (!m_newestFrame || m_stream.framesPerSecond() <= 0) {
        LiveViewScene scene = liveViewSceneLocked();
        scene.number = ++m_liveFrame;
        std::lock_guard hold(m_frameMakerMutex);
        m_newestFrame = std::make_shared<const std::vector<std::uint8_t>>(m_frameMaker.make(scene));
        m_newestFrameNumber = scene.number;
        ++m_framesMade;
    }
    ++m_framesServed;
    return reply::withData(std::vector<std::uint8_t>(*m_newestFrame));
}

void Camera::setLiveViewFps(double fps) { m_stream.setFramesPerSecond(fps); }

void Camera::setLiveViewBytes(std::uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_liveViewBytes = bytes;
}

LiveViewCounts Camera::liveViewCounts() const
{
    std::lock_guard lock(m_mutex);
    return {m_framesMade, m_framesServed};
}

bool Camera::listsProperty(std::uint16_t code) const
{
    const LiveViewModel model = liveViewModel(m_options.model);
    if (code == prop::LiveViewSeamless)
        return model.seamless;
    if (code == prop::LiveViewState)
        return model.liveViewData;
    return true;
}

bool Camera::listsOperation(std::uint16_t code) const
{
    return code != vop::LiveViewFrame || liveViewModel(m_options.model).liveViewData;
}

}  // namespace camsim
