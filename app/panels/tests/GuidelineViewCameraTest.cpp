// The guideline view's grid over a camera's live view (camsim's Q-V2, a seamless body with a digital
// teleconverter): the zoom position's offset and how far it may go by the zoom, camera-side or not, the picture's
// aspect and the teleconverter.
#include "PanelFixture.h"
#include "panels/aids/KVTCtrlGuidelineView.h"
#include "panels/liveview/KVTCtrlLiveview.h"

using namespace panelstest;

namespace {

constexpr std::uint16_t kDigitalTeleconverter = 0xD1B3, kImageSize = 0x5003;

class GuidelineViewOverCamera : public PanelFixture {
protected:
    void Make()
    {
        Host({PanelEntry{"liveview", [] { return PanelRef::Adopt(new KVTCtrlLiveview()); }, 0, 0},
              PanelEntry{"guideline-view", [] { return PanelRef::Adopt(new KVTCtrlGuidelineView()); }, 0, 0}});
        m_hub = dynamic_cast<KVTCtrlLiveview*>(m_host->FindPanel(PANEL_ID_LIVEVIEW));
        m_view = dynamic_cast<KVTCtrlGuidelineView*>(m_host->FindPanel(PANEL_ID_GUIDELINE_VIEW));
        ASSERT_TRUE(m_hub && m_view);
        // A grid of 13 x 9 focus points: the zoom position reaches 6 and 4 each way.
        m_hub->SetFocusGridColumns(13);
        m_hub->SetFocusGridRows(9);
    }
    // The grid's rectangle over the picture (0, 0, 300, 200) at that zoom, with the zoom position at (x, y). The
    // position is placed at a zoom the model's tables give a range for, and survives a change to any other zoom
    // than 100 (while live view runs, a zoom change takes the camera's focus area instead).
    std::vector<double> Rect(int zoom, long x, long y)
    {
        if (m_hub->GetZoom() != kPlacingZoom)
            m_hub->SetZoom(kPlacingZoom, false, false, true, 0);
        m_hub->SetZoomPosition(x, y);
        EXPECT_EQ(m_hub->GetZoomPosX(), x);
        EXPECT_EQ(m_hub->GetZoomPosY(), y);
        if (zoom != kPlacingZoom)
            m_hub->SetZoom(zoom, false, false, true, 0);
        EXPECT_EQ(m_hub->GetZoom(), zoom);
        m_view->CalcGuideGrid(0, 0, 300, 200);
        return std::vector<double>(m_view->GetGuideRect(), m_view->GetGuideRect() + 4);
    }

    // The session's teleconverter state, read under the lock its poll writes it under.
    bool TeleconverterOn()
    {
        Session().EnterCriticalSectionForBackup(0);
        const bool on = Session().IsDigitalTeleconverterOn();
        Session().LeaveCriticalSectionForBackup(0);
        return on;
    }

    static constexpr int kPlacingZoom = 250;
    KVTCtrlLiveview* m_hub = nullptr;
    KVTCtrlGuidelineView* m_view = nullptr;
};

}  // namespace

TEST_F(GuidelineViewOverCamera, TheZoomPositionMovesTheGridWithinTheLimitsTheZoomAspectAndTeleconverterGive)
{
    camsim::Simulator& camera = Connected("Q-V2");
    Make();
    ASSERT_FALSE(TeleconverterOn());
    // The picture size whose zoom ranges the model's tables give with the teleconverter on too; the hub shown, so
    // that the session follows it.
    ASSERT_TRUE(camera.setProperty(kImageSize, 1));
    m_host->ShowPanel(PANEL_ID_LIVEVIEW, true);
    ASSERT_TRUE(waitUntil([&] { return m_hub->GetImageSizeCode() == 1; }));
    struct Case {
        const char* what;
        int zoom;
        float aspectX, aspectY;
        double offsetScale;
        long x, y;
        std::vector<double> rect;
    };
    // Offsets are the position times the scale; each limit is half of what the magnification adds.
    const Case cases[] = {
        {"application zoom, inside", 140, 4, 3, 10, 3, 2, {-90, -60, 420, 280}},
        {"application zoom, held at both limits", 140, 4, 3, 20, 6, -4, {-120, 0, 420, 280}},
        {"camera zoom 4:3: only the height is limited", 250, 4, 3, 50, 6, 4, {-525, -300, 750, 500}},
        {"camera zoom 5:4: only the height", 250, 5, 4, 50, 6, 4, {-525, -300, 750, 500}},
        {"camera zoom 1:1: only the height", 250, 1, 1, 50, -6, -4, {75, 0, 750, 500}},
        {"camera zoom 3:2: both", 250, 3, 2, 50, 6, 4, {-450, -300, 750, 500}},
        {"camera zoom 16:9: both", 250, 16, 9, 50, -6, 4, {0, -300, 750, 500}},
        {"camera zoom within the limits", 400, 3, 2, 10, 6, -4, {-510, -260, 1200, 800}},
    };
    for (const Case& c : cases) {
        m_hub->SetAspect(c.aspectX, c.aspectY);
        m_view->SetOffsetScale(c.offsetScale, c.offsetScale);
        EXPECT_EQ(Rect(c.zoom, c.x, c.y), c.rect) << c.what;
    }

    // With live view running and the teleconverter on, the camera magnifies by it already and nothing is limited.
    ASSERT_TRUE(camera.setProperty(kDigitalTeleconverter, 200));
    ASSERT_TRUE(waitUntil([&] { return TeleconverterOn(); })) << "the session follows the camera's teleconverter";
    m_hub->SetAspect(4, 3);
    m_view->SetOffsetScale(50, 50);
    EXPECT_EQ(Rect(250, 6, 4), (std::vector<double>{-525, -300, 750, 500}))
        << "live view off: the teleconverter is not asked";
    ASSERT_EQ(m_hub->StartLiveView(0), 0);
    EXPECT_EQ(Rect(250, 6, 4), (std::vector<double>{-337.5, -225, 375, 250})) << "250 % over a teleconverter of 2";
    EXPECT_DOUBLE_EQ(m_view->GetZoomScale(), 1.25);
    // A zoom below the teleconverter's leaves the grid smaller than the picture, centred, with no room to move.
    EXPECT_EQ(Rect(140, 0, 0), (std::vector<double>{45, 30, 210, 140})) << "140 % over a teleconverter of 2";
    ASSERT_TRUE(camera.setProperty(kDigitalTeleconverter, 100));
    ASSERT_TRUE(waitUntil([&] { return !TeleconverterOn(); }));
    EXPECT_EQ(Rect(250, 6, 4), (std::vector<double>{-525, -300, 750, 500}))
        << "teleconverter off: as without live view";
    EXPECT_EQ(m_hub->StopLiveView(true, 0, true, 10000, 0), 0);
}
