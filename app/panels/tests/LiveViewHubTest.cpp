// The live-view hub, the navigator and the switch-and-zoom panel without a camera session: the fan-out of codes,
// the registry, the captured image and the rotation, the zoom ladder's defaults, and the display geometry that
// needs no camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "panels/framework/PanelNotifyCodes.h"
#include "panels/framework/PanelRef.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "session/CCameraData.h"

namespace {

// The codes a panel's callback received, and what it answers (per code; 0 otherwise).
struct Recorder {
    std::vector<long> codes;
    std::map<long, long> answers;
    static long Callback(long code, void* context, long, long)
    {
        auto* self = static_cast<Recorder*>(context);
        self->codes.push_back(code);
        const auto it = self->answers.find(code);
        return it == self->answers.end() ? 0 : it->second;
    }
    long count(long code) const { return static_cast<long>(std::count(codes.begin(), codes.end(), code)); }
};

// A panel that records what the hub hands it, and may throw.
class HandedPanel : public KVTBase {
public:
    explicit HandedPanel(std::vector<std::uint64_t>* log) : KVTBase(999), m_log(log) {}
    void OnNotify(std::uint64_t code, std::uint64_t) override
    {
        m_log->push_back(code);
        if (code == throwOn)
            throw "refused";
    }
    void Enable() override {}
    void Disable() override {}
    void Refresh() override {}
    std::uint64_t throwOn = 0;

private:
    std::vector<std::uint64_t>* m_log;
};

CCameraData* Image(std::uint64_t orientation)
{
    auto* image = new CCameraData();
    auto* bytes = new std::uint8_t[16]();
    image->SetData(bytes, 16, 0, orientation, true);
    return image;
}

class HubWithoutCamera : public testing::Test {
protected:
    void SetUp() override
    {
        m_hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
        ASSERT_EQ(KVTCtrlLiveview::GetInstance(), m_hub.get());
        m_nav = RefHolder<KVTCtrlLiveviewNav>::Adopt(new KVTCtrlLiveviewNav());
        m_hub->SetCallback(&Recorder::Callback, &m_hubCodes);
        m_nav->SetCallback(&Recorder::Callback, &m_navCodes);
    }
    void TearDown() override
    {
        m_nav.reset();
        m_hub.reset();
        EXPECT_EQ(KVTCtrlLiveview::Current(), nullptr) << "the hub's record goes with it";
    }

    RefHolder<KVTCtrlLiveview> m_hub;
    RefHolder<KVTCtrlLiveviewNav> m_nav;
    Recorder m_hubCodes, m_navCodes;
};

}  // namespace

TEST_F(HubWithoutCamera, AUiCallbackAnsweringBelowZeroEndsTheFanOutAfterTheHubsOwnHandling)
{
    std::vector<std::uint64_t> histogram;
    HandedPanel panel(&histogram);
    panel.SetShowCtrl(true);
    m_hub->SetHistogramPanel(&panel);

    CCameraData* image = Image(2);
    m_hubCodes.answers[NOTIFY_IMAGE_CAPTURED] = -1;
    m_hub->OnNotify(NOTIFY_IMAGE_CAPTURED, reinterpret_cast<std::uintptr_t>(image));
    EXPECT_EQ(m_hubCodes.count(NOTIFY_IMAGE_CAPTURED), 1);
    EXPECT_EQ(m_navCodes.count(NOTIFY_IMAGE_CAPTURED), 0) << "the navigator is after the callback";
    EXPECT_TRUE(histogram.empty());
    EXPECT_EQ(m_hub->GetCapturedImageSize(), 16) << "the held image was replaced before";
    EXPECT_EQ(m_hub->GetCapturedImageRotation(), 2u);

    // Answered 0: the navigator and the shown histogram get it; a histogram that throws ends the round quietly.
    m_hubCodes.answers.clear();
    panel.throwOn = NOTIFY_IMAGE_CAPTURED;
    m_hub->OnNotify(NOTIFY_IMAGE_CAPTURED, reinterpret_cast<std::uintptr_t>(image));
    EXPECT_EQ(m_navCodes.count(NOTIFY_IMAGE_CAPTURED), 1);
    EXPECT_EQ(histogram, std::vector<std::uint64_t>{NOTIFY_IMAGE_CAPTURED});
    image->Release();

    // The held image keeps a reference of its own; an empty announcement drops it and goes no further.
    CameraDataRef held = m_hub->GetCapturedImage();
    ASSERT_TRUE(held);
    EXPECT_EQ(held.get(), image);
    long size = 0;
    std::uint8_t* copy = m_hub->GetCapturedImageData(&size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(size, 16);
    EXPECT_NE(copy, held.get()->GetData()) << "a copy, not the image's own bytes";
    KVTCtrlLiveview::FreeCapturedImageCopy(copy);
    m_hub->OnNotify(NOTIFY_IMAGE_CAPTURED, 0);
    EXPECT_EQ(m_hub->GetCapturedImageSize(), 0);
    EXPECT_EQ(m_navCodes.count(NOTIFY_IMAGE_CAPTURED), 1);
    m_hub->SetHistogramPanel(nullptr);
}

TEST_F(HubWithoutCamera, TheCapturedImagesOrientationCountsInTheDisplayRotationUntilADisconnection)
{
    CCameraData* image = Image(2);
    m_hub->OnNotify(NOTIFY_IMAGE_CAPTURED, reinterpret_cast<std::uintptr_t>(image));
    image->Release();
    m_hub->RotateLiveView(false);
    EXPECT_EQ(m_hub->GetRotation(), 1u);
    EXPECT_EQ(m_hub->GetDisplayRotation(), 3u) << "a quarter turn on top of the picture's own half turn";
    EXPECT_EQ(m_navCodes.count(LV_NOTIFY_ROTATION_CHANGED), 1);
    m_hub->RotateLiveView(true);
    EXPECT_EQ(m_hub->GetDisplayRotation(), 2u) << "live view shown: the user's rotation alone";
    m_hub->SetRotation(2, true);
    EXPECT_EQ(m_hub->GetDisplayRotation(), 0u);
    // A live-view stop takes the held image's orientation up again.
    m_hub->OnNotify(LV_NOTIFY_LIVEVIEW_STOPPED, 0);
    m_hub->SetRotation(0, true);
    EXPECT_EQ(m_hub->GetDisplayRotation(), 2u);

    // Code 7 with rotation 1: back to 0, the display rotation worked out again, 8195 and 259 raised.
    m_hub->SetRotation(1, false);
    m_hubCodes.codes.clear();
    m_navCodes.codes.clear();
    m_hub->OnNotify(NOTIFY_DISCONNECTED, 0);
    EXPECT_EQ(m_hub->GetRotation(), 0u);
    EXPECT_EQ(m_hubCodes.count(LV_NOTIFY_DISPLAY_ROTATION), 1);
    EXPECT_EQ(m_navCodes.count(LV_NOTIFY_ROTATION_CHANGED), 1);
    EXPECT_EQ(m_hub->GetCapturedImageSize(), 0) << "a disconnection drops the captured image";
}

TEST_F(HubWithoutCamera, SwitchesExcludeEachOtherAndTheSwitchPanelsCodesReachBothCallbacks)
{
    auto panel = RefHolder<KVTCtrlLiveViewSwitchAndZoom>::Adopt(new KVTCtrlLiveViewSwitchAndZoom());
    Recorder panelCodes;
    panel->SetCallback(&Recorder::Callback, &panelCodes);
    EXPECT_EQ(m_hub->GetSwitchAndZoomPanel(), panel.get());
    panel->SetSwitch1(true);
    panel->SetSwitch2(true);
    EXPECT_FALSE(m_hub->GetLiveViewSwitch1());
    EXPECT_TRUE(m_hub->GetLiveViewSwitch2());
    EXPECT_EQ(m_hubCodes.count(LV_NOTIFY_SWITCH2_ON), 1);
    EXPECT_EQ(panelCodes.count(LV_NOTIFY_SWITCH2_ON), 1);
    panel->SetSwitch3(true);
    panel->SetSwitch3(false);
    EXPECT_FALSE(m_hub->GetLiveViewSwitch1() || m_hub->GetLiveViewSwitch2() || m_hub->GetLiveViewSwitch3());

    // Without a camera nothing starts, and the zoom only stores and announces.
    EXPECT_EQ(panel->StartLiveView(), -1);
    EXPECT_FALSE(panel->IsLiveViewOn());
    panel->SetZoom(400);
    EXPECT_EQ(m_hub->GetZoom(), 400);
    EXPECT_EQ(panelCodes.count(LV_NOTIFY_ZOOM_CHANGED), 1);
    EXPECT_EQ(m_hubCodes.count(LV_NOTIFY_ZOOM_CHANGED), 0) << "the panel's zoom does not announce to the hub";
    m_hub->SetZoom(250, false, true, true, 0);
    EXPECT_EQ(m_hubCodes.count(LV_NOTIFY_ZOOM_CHANGED), 1) << "live view off and notifySelf";
    EXPECT_EQ(m_nav->GetZoomValue(), 250);
    // The panel goes only when the hub gives its reference back: the host's reference alone keeps it.
    panel.reset();
    EXPECT_NE(m_hub->GetSwitchAndZoomPanel(), nullptr);
    m_hub->SetCallback(nullptr, nullptr);
}

TEST_F(HubWithoutCamera, ZoomLadderDefaultsWithoutACamera)
{
    EXPECT_EQ(m_hub->GetZoomStepCount(), 6);
    const std::pair<long, int> byIndex[] = {{0, 100}, {1, 100}, {2, 160}, {3, 250}, {6, 1000}, {7, 100}, {-5, 100}};
    for (const auto& [index, zoom] : byIndex)
        EXPECT_EQ(m_hub->GetZoomValueByIndex(index), zoom) << index;
    const std::pair<int, int> slider[] = {{100, 1}, {160, 2}, {250, 3}, {400, 4}, {1000, 6}, {300, 1}};
    for (const auto& [zoom, index] : slider) {
        m_hub->SetZoom(zoom, false, false, true, 0);
        EXPECT_EQ(m_hub->GetZoomSliderIndex(), index) << zoom;
    }
    EXPECT_EQ(m_hub->GetAppZoom(), 1.0);
}

TEST_F(HubWithoutCamera, DisplayGeometryThatNeedsNoCamera)
{
    // The view aspect: the first of the table that fits, else the last kept.
    const struct {
        double w, h;
        float x, y;
    } aspects[] = {{640, 480, 4, 3}, {600, 400, 3, 2}, {700, 100, 3, 2}, {1920, 1080, 16, 9}, {500, 500, 1, 1}};
    for (const auto& a : aspects) {
        m_hub->DetectViewAspect(a.w, a.h);
        float x = 0, y = 0;
        m_hub->GetViewAspect(&x, &y);
        EXPECT_EQ(x, a.x) << a.w << "x" << a.h;
        EXPECT_EQ(y, a.y) << a.w << "x" << a.h;
    }

    // Grid overrides: odd, at most 99, 0 made 1; a negative one is none.
    const std::pair<int, int> columns[] = {{8, 9}, {7, 7}, {1, 1}, {100, 99}, {98, 99}, {0, 1}, {-3, -1}, {-1, -1}};
    for (const auto& [n, stored] : columns)
        EXPECT_EQ(m_hub->SetFocusGridColumns(n), stored) << n;
    m_hub->SetFocusGridColumns(13);
    EXPECT_EQ(m_hub->GetFocusGridMaxX(), 6);
    EXPECT_EQ(m_hub->GetFocusGridMinX(), -6);
    EXPECT_EQ(m_hub->GetFocusGridMaxY(), 0) << "rows unset (-1)";
    EXPECT_EQ(m_hub->GetFocusGridMinY(), 0);
    m_hub->SetFocusGridColumns(9);
    EXPECT_EQ(m_hub->GetDefaultGridColumns(), 9) << "the override while live view is off";
    EXPECT_EQ(m_hub->GetDefaultGridRows(), 13) << "no override: the default";

    for (const auto& [width, size] : std::vector<std::pair<long, long>>{{320, 3}, {321, 2}, {640, 2}, {641, 1}})
        EXPECT_EQ(KVTCtrlLiveview::GetLiveViewImageSizeForWidth(width), size) << width;
    for (const auto& [value, half] : std::vector<std::pair<double, int>>{{-3, -2}, {4, 2}, {0, 0}, {1, 1}, {-1, -1}})
        EXPECT_EQ(KVTCtrlLiveview::HalfRound(value), half) << value;

    // Live view off: the visible rectangle follows the zoom position and stays inside the view.
    m_hub->SetZoom(200, false, false, true, 0);
    m_hub->SetDisplaySize(600, 400);
    double bottom = 0, left = 0, w = 0, h = 0;
    m_hub->GetVisibleRect(&bottom, &left, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(left, 150) << "centred";
    EXPECT_EQ(bottom, 100);
    EXPECT_EQ(m_hub->GetViewAngleScale(), 1.0) << "live view off";
}

TEST_F(HubWithoutCamera, TheNavigatorsMarkerFollowsTheZoomInAViewWithoutPictureSizeAndStepsWithinIt)
{
    EXPECT_EQ(m_hub->GetLiveviewNavPanel(), m_nav.get());
    m_nav->SetZoomValue(50);
    EXPECT_EQ(m_nav->GetZoomValue(), 100) << "below 101 is unzoomed";

    // With live view off and no picture size the picture fills the view.
    m_nav->SetViewSize(400, 300);
    double w = 0, h = 0;
    m_nav->GetFitSize(&w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    m_nav->SetZoomValue(200);
    double top = 0, left = 0, mw = 0, mh = 0;
    m_nav->GetMarker(&top, &left, &mw, &mh);
    EXPECT_EQ(mw, 200);
    EXPECT_EQ(mh, 150);
    EXPECT_EQ(left, 100) << "centred";
    double picW = 0, picH = 0;
    m_nav->GetPictureSize(&picW, &picH);
    EXPECT_EQ(picW, 400) << "the view size stands in for the picture size";

    // A step right of a grid cell, stopped at the view's right edge.
    m_hub->SetFocusGridColumns(5);
    m_nav->StepRight(2);
    m_nav->GetMarker(&top, &left, &mw, &mh);
    EXPECT_EQ(left, 180);
    m_nav->StepRight(2);
    m_nav->GetMarker(&top, &left, &mw, &mh);
    EXPECT_EQ(left, 200) << "the marker's right edge stops at the view's";
    m_nav->StepLeft(2);
    m_nav->StepLeft(2);
    m_nav->StepLeft(2);
    m_nav->GetMarker(&top, &left, &mw, &mh);
    EXPECT_EQ(left, 0);

    // The navigator withdraws its registration when it goes.
    m_nav.reset();
    EXPECT_EQ(m_hub->GetLiveviewNavPanel(), nullptr);
}
