// The focus-setting panel's focus-mode, AF-mode, focus-point and focus-size setters on camsim: written directly
// when live view is not zoomed on the camera or the model is seamless; out of a camera-side zoom and back in the
// camera's order otherwise, with the unzoomed fallback when the way back fails; the busy codes and the AF-backup
// flag around them.
#include "CameraControllerFixture.h"
#include "camsim/VendorCodes.h"
#include "panels/focus/KVTCtrlAFArea.h"
#include "panels/focus/KVTCtrlFocusSetting.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"

using namespace panelstest;

namespace {

constexpr std::uint16_t kThroughImageZoom = 0xD01B;
constexpr long kManual = 1, kAFS = 0x8001, kSinglePoint = 0x8001, kZone = 0x8002;

class FocusSetters : public CameraControllerFixture {
protected:
    void Panels(const std::string& model)
    {
        Controller(model, {"LiveViewImageSize"});
        m_hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
        m_afArea = RefHolder<KVTCtrlAFArea>::Adopt(new KVTCtrlAFArea());
        m_focus = RefHolder<KVTCtrlFocusSetting>::Adopt(new KVTCtrlFocusSetting());
        m_focus->SetShowCtrl(true);
        m_focus->SetCallback(&RecordPanelCode, this);
        Refresh();
    }
    // What a host's session round gives the panel: the watched properties read, then 101.
    void Refresh()
    {
        SessionRound({m_host->FindPanel(PANEL_ID_CAMERA), m_hub.get(), m_afArea.get(), m_focus.get()},
                     {m_afArea.get(), m_focus.get()});
        ClearRecords();
        m_panelCodes.clear();
    }
    // Live view running with the camera zoomed in (the hub at the first zoom of its ladder the camera zooms for).
    void ZoomedLiveView()
    {
        ASSERT_EQ(m_hub->StartLiveView(0), 0);
        for (long i = 1; i <= m_hub->GetZoomStepCount() && m_zoom == 0; ++i)
            if (Session().IsThroughZoomOverLimit(m_hub->GetZoomValueByIndex(i)))
                m_zoom = m_hub->GetZoomValueByIndex(i);
        m_camera->clearHistory();
        m_hub->SetZoom(m_zoom, false, false, true, 0);
        ASSERT_EQ(m_hub->GetZoom(), m_zoom) << m_camera->command("history");
        ASSERT_NE(Session().m_throughImageZoom, 1);
        m_zoomAtCamera = CameraValue(kThroughImageZoom);
        ASSERT_GT(m_zoomAtCamera, 1);
        Refresh();
    }
    void TearDown() override
    {
        if (m_hub && Session().m_pRavel && Session().m_pRavel->IsAppStartLiveView())
            m_hub->StopLiveView(false, 0, true, 0, 0);
        m_focus.reset();
        m_afArea.reset();
        m_hub.reset();
        CameraControllerFixture::TearDown();
    }
    static long RecordPanelCode(long code, void* context, long, long)
    {
        static_cast<FocusSetters*>(context)->m_panelCodes.push_back(code);
        return 0;
    }
    // camsim's accepted writes of live-view state, zoom, focus mode, AF mode, grid and focus area, in order, as
    // "NAME[INDEX] VALUE".
    std::vector<std::string> Steps()
    {
        const std::pair<std::uint16_t, const char*> names[] = {
            {camsim::prop::LiveViewState, "state"},     {kThroughImageZoom, "zoom"},
            {camsim::prop::FocusMode, "FocusMode"},     {camsim::prop::AFMode, "AFMode"},
            {camsim::prop::NumberFocusPoint, "Points"}, {camsim::prop::FocusArea, "FocusArea"},
        };
        std::vector<std::string> steps;
        for (const camsim::HistoryEntry& e : m_camera->history()) {
            if (e.kind != camsim::HistoryEntry::Kind::Write || e.response != 0x2001)
                continue;
            for (const auto& [code, name] : names)
                if (e.property == code)
                    steps.push_back(std::string(name) + (e.index ? "[" + std::to_string(e.index) + "]" : "") + " " +
                                    e.value);
        }
        return steps;
    }
    // Where a step first appears among the steps from a position on, or -1.
    static long At(const std::vector<std::string>& steps, const std::string& prefix, long from = 0)
    {
        for (std::size_t i = static_cast<std::size_t>(std::max(from, 0L)); i < steps.size(); ++i)
            if (steps[i].rfind(prefix, 0) == 0)
                return static_cast<long>(i);
        return -1;
    }
    static std::string Joined(const std::vector<std::string>& steps)
    {
        std::string text;
        for (const std::string& s : steps)
            text += s + "; ";
        return text;
    }
    std::vector<long> SessionCodes()
    {
        std::vector<long> codes;
        for (const Raised& r : RaisedCodes())
            if (r.code == NOTIFY_CONTROLS_DISABLE || r.code == NOTIFY_CONTROLS_ENABLE)
                codes.push_back(r.code);
        return codes;
    }
    bool LiveViewRuns() { return Session().m_pRavel->IsAppStartLiveView() != 0; }

    RefHolder<KVTCtrlLiveview> m_hub;
    RefHolder<KVTCtrlAFArea> m_afArea;
    RefHolder<KVTCtrlFocusSetting> m_focus;
    std::vector<long> m_panelCodes;
    std::int64_t m_zoomAtCamera = 1;
    int m_zoom = 0;
};

}  // namespace

TEST_F(FocusSetters, AFocusModeChangeOutOfACameraSideZoomRunsInTheCamerasOrderAndReturns)
{
    Panels("Q-M4");
    // Not zoomed: only the focus mode is written.
    m_focus->SetFocusMode(kManual);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"FocusMode 1"}));
    m_focus->SetFocusMode(kAFS);
    Refresh();

    ZoomedLiveView();
    m_focus->SetFocusMode(kManual);
    const std::vector<std::string> steps = Steps();
    // Live view stopped, the camera out of its zoom, the backed-up AF settings restored, the write, the area
    // copied to every focus mode, the zoom back and live view running again.
    const long stop = At(steps, "state 0"), out = At(steps, "zoom 1"), restored = At(steps, "AFMode[4]"),
               write = At(steps, "FocusMode 1"), copied = At(steps, "FocusArea[4]", write),
               back = At(steps, "zoom " + std::to_string(m_zoomAtCamera), write), restart = At(steps, "state ", back);
    EXPECT_EQ(stop, 0) << Joined(steps);
    EXPECT_LT(stop, out) << Joined(steps);
    EXPECT_LT(out, restored) << Joined(steps);
    EXPECT_LT(restored, write) << Joined(steps);
    EXPECT_LT(write, copied) << Joined(steps);
    EXPECT_LT(copied, back) << Joined(steps);
    ASSERT_LT(back, restart) << Joined(steps);
    EXPECT_NE(steps[static_cast<std::size_t>(restart)], "state 0");
    EXPECT_EQ(CameraValue(camsim::prop::FocusMode), kManual);
    EXPECT_TRUE(LiveViewRuns());
    EXPECT_EQ(m_hub->GetZoom(), m_zoom);
    EXPECT_EQ(CameraValue(kThroughImageZoom), m_zoomAtCamera);
    // The focus area in use is every focus mode's.
    const auto area = m_camera->propertyText(camsim::prop::FocusArea, 0);
    for (std::uint32_t slot : {1u, 2u, 4u})
        EXPECT_EQ(m_camera->propertyText(camsim::prop::FocusArea, slot), area) << "slot " << slot;
}

TEST_F(FocusSetters, AFSettingsThatCannotBeMadeAlikeFallBackToAnUnzoomedLiveView)
{
    Panels("Q-M4");
    ZoomedLiveView();
    // The camera takes no focus area meanwhile: the AF settings cannot be made the same in every focus mode, so
    // the camera is not zoomed back in.
    m_camera->failPropertyWrite(camsim::prop::FocusArea, ptp::rc::InvalidDevicePropValue, 100);
    m_focus->SetFocusMode(kManual);
    m_camera->failPropertyWrite(camsim::prop::FocusArea, 0, 0);
    EXPECT_EQ(CameraValue(camsim::prop::FocusMode), kManual) << Joined(Steps());
    EXPECT_EQ(m_hub->GetZoom(), 100) << Joined(Steps());
    EXPECT_EQ(CameraValue(kThroughImageZoom), 1);
    EXPECT_EQ(Session().m_throughImageZoom, 1);
}

// A body keeping AF settings per focus mode takes the new AF mode out of the zoom, then single point again for the
// zoom; the hub is told the mode the user chose.
TEST_F(FocusSetters, AZoomedAFModeChangeIsMadeOutOfTheZoomAndTheZoomReturns)
{
    Panels("Q-M4");
    ZoomedLiveView();
    m_focus->SetAFMode(kZone);
    const std::vector<std::string> steps = Steps();
    const long out = At(steps, "zoom 1"), write = At(steps, "AFMode 32770"), single = At(steps, "AFMode 32769", write),
               back = At(steps, "zoom " + std::to_string(m_zoomAtCamera), write);
    EXPECT_LT(out, write) << Joined(steps);
    EXPECT_LT(write, single) << Joined(steps);
    EXPECT_LT(single, back) << Joined(steps);
    EXPECT_TRUE(LiveViewRuns());
    EXPECT_EQ(m_hub->GetZoom(), m_zoom);
    EXPECT_EQ(CameraValue(kThroughImageZoom), m_zoomAtCamera);
    EXPECT_EQ(m_hub->GetAFMode(), kZone);
    EXPECT_EQ(SessionCodes().front(), NOTIFY_CONTROLS_DISABLE);
    EXPECT_EQ(SessionCodes().back(), NOTIFY_CONTROLS_ENABLE);
    EXPECT_FALSE(Session().IsAFSettingsBackupFlag());
}

TEST_F(FocusSetters, AnAFModeChangeIsFramedByTheBusyCodesAndLeavesTheBackupFlagCleared)
{
    // Seamless: written with the session's own 105 and 106 inside the panel's.
    Panels("Q-V2");
    ASSERT_TRUE(Session().IsLiveviewSeamlessSupport());
    m_focus->SetAFMode(kZone);
    EXPECT_EQ(CameraValue(camsim::prop::AFMode), kZone);
    EXPECT_EQ(SessionCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_DISABLE,
                                                 NOTIFY_CONTROLS_ENABLE, NOTIFY_CONTROLS_ENABLE}));
    EXPECT_FALSE(Session().IsAFSettingsBackupFlag());
    EXPECT_NE(std::find(m_panelCodes.begin(), m_panelCodes.end(), long{NOTIFY_CAMERA_SETTINGS_CHANGED}),
              m_panelCodes.end())
        << "the panel refreshes";
    // The number of focus points on success raises no 106 of its own.
    ClearRecords();
    m_focus->SetNumberFocusPoint(Session().GetNumberFocusPointSmall());
    EXPECT_EQ(CameraValue(camsim::prop::NumberFocusPoint), Session().GetNumberFocusPointSmall());
    EXPECT_EQ(SessionCodes(),
              (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
}

TEST_F(FocusSetters, LeavingSinglePointTakesTheSmallGridFirstAndARefusedGridWritesNoAFMode)
{
    Panels("Q-M4");
    ASSERT_EQ(m_focus->GetAFMode(), kSinglePoint);
    const long small = Session().GetNumberFocusPointSmall();
    m_camera->failPropertyWrite(camsim::prop::NumberFocusPoint, ptp::rc::InvalidDevicePropValue, 1);
    m_focus->SetAFMode(kZone);
    EXPECT_TRUE(Steps().empty()) << Joined(Steps());
    EXPECT_EQ(CameraValue(camsim::prop::AFMode), kSinglePoint);
    EXPECT_EQ(SessionCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
    EXPECT_FALSE(Session().IsAFSettingsBackupFlag());

    m_focus->SetAFMode(kZone);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Points " + std::to_string(small), "AFMode 32770"}));
}

TEST_F(FocusSetters, ZoomedTheSettersRefuseWhatTheCameraCannotTakeThere)
{
    Panels("Q-M4");
    m_focus->SetAFMode(kZone);
    ZoomedLiveView();
    // Zone AF with several points: the grid stays.
    const std::int64_t points = CameraValue(camsim::prop::NumberFocusPoint);
    m_focus->SetNumberFocusPoint(Session().GetNumberFocusPointLarge());
    EXPECT_EQ(At(Steps(), "Points"), -1) << Joined(Steps());
    EXPECT_EQ(CameraValue(camsim::prop::NumberFocusPoint), points);
    EXPECT_EQ(SessionCodes().back(), NOTIFY_CONTROLS_ENABLE);

    // Manual focus: no AF mode is written.
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::FocusMode, kManual));
    Refresh();
    m_focus->SetAFMode(kSinglePoint);
    EXPECT_EQ(At(Steps(), "AFMode"), -1) << Joined(Steps());
    EXPECT_EQ(SessionCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
    EXPECT_TRUE(LiveViewRuns());
}

TEST_F(FocusSetters, AZoneOfANewSizeIsMovedInsideTheAFAreaBeforeItIsWritten)
{
    Panels("Q-M4");
    m_focus->SetAFMode(kZone);
    Refresh();
    const std::vector<long> sizes = {m_focus->GetFocusSizeValue(kZone, 1),
                                     m_focus->GetFocusSizeValue(kZone, m_focus->GetFocusSizeCount(kZone))};
    ASSERT_LT(sizes[0], sizes[1]);
    // The smallest zone at the grid's right edge, then the largest: the larger zone is pulled in.
    LiveViewAFAreaRange range;
    float w = 0, h = 0;
    m_afArea->GetAspectRatio(&w, &h);

    ASSERT_TRUE(m_afArea->GetAFAreaPointRange(Session().GetNumberFocusPointSmall(), kZone, static_cast<long>(w),
                                              static_cast<long>(h), sizes[0], &range));
    ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::FocusArea,
                                          std::to_string(range.maxX) + ",0," + std::to_string(sizes[0]), 0));
    Session().m_afMode = kZone;
    m_focus->SetFocusAreaSize(sizes[1]);
    LiveViewAFAreaRange larger;
    ASSERT_TRUE(m_afArea->GetAFAreaPointRange(Session().GetNumberFocusPointSmall(), kZone, static_cast<long>(w),
                                              static_cast<long>(h), sizes[1], &larger));
    ASSERT_LT(larger.maxX, range.maxX);
    EXPECT_EQ(m_camera->propertyText(camsim::prop::FocusArea, 0),
              std::to_string(larger.maxX) + ",0," + std::to_string(sizes[1]));
    EXPECT_EQ(m_panelCodes.front(), long{LV_NOTIFY_FOCUS_AREA_CHANGING});
    EXPECT_EQ(m_panelCodes.back(), long{LV_NOTIFY_FOCUS_AREA_CHANGED});
    // A size the camera refuses still ends with 1031.
    m_panelCodes.clear();
    m_focus->SetFocusAreaSize(5);
    EXPECT_EQ(m_camera->propertyText(camsim::prop::FocusArea, 0),
              std::to_string(larger.maxX) + ",0," + std::to_string(sizes[1]));
    EXPECT_EQ(m_panelCodes.back(), long{LV_NOTIFY_FOCUS_AREA_CHANGED});
}
